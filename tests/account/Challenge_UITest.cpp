/*
 * Plays the back-end's side of the challenge screen's exchange and checks each request and label
 * along the way. Opening the screen uploads the stored best, the answer to that leads to the fetch
 * of the board, and a player missing from the board causes one more request for their rank. Each
 * answer goes to the newest request and needs a world step before its effect is checked. Failures
 * are followed on the world's stepped time, so the long pauses take no real waiting.
 */
#include "account/Challenge_UI.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FakeBackend.h"
#include "ScreenTestSupport.h"

namespace {

using corvalis_test::FakeBackend;
using corvalis_test::kFrame;

class ChallengeUiTest : public corvalis_test::ScreenTest {
protected:
    FakeBackend backend{world};
    platform::Ref<platform::GameObject> screen;
    std::vector<platform::Ref<platform::Text>> names, scores;
    platform::Ref<platform::Text> levelLine, scoreLine, ownRank;
    platform::Ref<platform::GameObject> notice;

    void makeScreen() {
        // Filled while inactive, as a scene file is, so creation sees the fields.
        screen = &world.createObject("Challenge");
        screen->setActive(false);
        // The starting text stays visible wherever the screen writes nothing, which is how the
        // tests recognise an untouched label.
        auto text = [&](const std::string& name, const char* shown = "") {
            auto& label = world.createObject(name, screen.get()).addComponent<platform::Text>();
            label.text = shown;
            return platform::Ref<platform::Text>(&label);
        };
        for (int i = 0; i < Challenge_UI::kBoardSize; ++i) {
            names.push_back(text("Name" + std::to_string(i), "---"));
            scores.push_back(text("Score" + std::to_string(i), "0"));
        }
        levelLine = text("Level");
        scoreLine = text("Best");
        ownRank = text("OwnRank");
        notice = &world.createObject("NeedsLogIn", screen.get());
        auto& ui = screen->addComponent<Challenge_UI>();
        // One name per language, picked by the stored language number: 2 gives "Challenge".
        ui.ChallengeLevelName = {"挑战", "挑戰", "Challenge", "チャレンジ", "挑一挑"};
        // The stored best is read under this name joined to the leaderboard's name, "Challenge1" +
        // "ChallengeScore", which is the key the first test fills.
        ui.CompareLevelName = "Challenge1";
        ui.LeaderboardName = "ChallengeScore";
        ui.leaderboardNameTexts = names;
        ui.leaderboardScoreTexts = scores;
        ui.LevelNameText = levelLine.get();
        ui.ScoreText = scoreLine.get();
        ui.ownRankText = ownRank.get();
        ui.needLogInNotice = notice.get();
        screen->setActive(true);
        world.step(kFrame);
    }
};

TEST_F(ChallengeUiTest, OpeningTheScreenShowsAndUploadsTheStoredBestThenFetchesTheTopTwenty) {
    platform::Preferences::store().setInt("Language", 2);
    platform::Preferences::store().setInt("Challenge1ChallengeScore", 57);
    backend.logIn();
    makeScreen();
    EXPECT_EQ(levelLine->text, "Level: Challenge");
    EXPECT_EQ(scoreLine->text, "Highest Score: 57");
    EXPECT_FALSE(notice->activeSelf());
    EXPECT_EQ(backend.lastPath(), "/v1/statistics/update");
    EXPECT_EQ(backend.lastBody(),
              (nlohmann::json{{"statistics", {{{"name", "ChallengeScore"}, {"value", 57}}}}}));

    // The server reports 60 while the stored best is 57; the reopening at the end shows that the
    // 60 has not replaced it.
    backend.answer(200, R"({"statistics":[{"name":"ChallengeScore","value":60}]})");
    world.step(kFrame);
    EXPECT_EQ(backend.lastPath(), "/v1/leaderboard");
    EXPECT_EQ(backend.lastBody(),
              (nlohmann::json{{"statistic", "ChallengeScore"}, {"start_position", 0}, {"max_results", 20}}));

    // Fewer than twenty: the rest keep their labels; a nameless entry keeps the name label.
    backend.answer(200, R"({"statistic":"ChallengeScore","entries":[
        {"position":0,"player_id":"A","display_name":"Ann","value":90},
        {"position":1,"player_id":"B","value":70},
        {"position":2,"player_id":"P1","display_name":"Me","value":60}]})");
    world.step(kFrame);
    EXPECT_EQ(names[0]->text, "Ann");
    EXPECT_EQ(scores[0]->text, "90");
    EXPECT_EQ(names[1]->text, "---");
    EXPECT_EQ(scores[1]->text, "70");
    EXPECT_EQ(names[2]->text, "Me");
    EXPECT_EQ(names[3]->text, "---");
    EXPECT_EQ(scores[3]->text, "0");
    EXPECT_EQ(ownRank->text, "");
    EXPECT_EQ(backend.lastPath(), "/v1/leaderboard") << "on the board: no rank call";
    EXPECT_TRUE(logged("Get Leaderboard Successfully!\nMassage: GetLeaderboardResult"));

    // Opening it again uploads the stored best again, not what the server kept.
    screen->setActive(false);
    screen->setActive(true);
    // No world step lies between the activation and this check, so the upload has to start during
    // the activation itself.
    EXPECT_EQ(backend.lastPath(), "/v1/statistics/update");
    EXPECT_EQ(backend.lastBody()["statistics"][0]["value"], 57);
}

TEST_F(ChallengeUiTest, APlayerOutsideTheTopTwentySeesTheirOwnPlaceUnderTheBoard) {
    platform::Preferences::store().setInt("Language", 2);
    backend.logIn("P1");
    makeScreen();
    EXPECT_EQ(scoreLine->text, "Highest Score: 0");
    // With no stored best, zero is both shown and uploaded.
    EXPECT_EQ(backend.lastBody()["statistics"][0]["value"], 0);
    // An empty list of statistics still counts as a success and lets the fetch follow.
    backend.answer(200, R"({"statistics":[]})");
    world.step(kFrame);
    nlohmann::json entries = nlohmann::json::array();
    // Twenty entries with ids X0 to X19 fill the board without P1, which is what makes the screen
    // ask for the rank. Values fall from 100, so the last row holds 100 - 19 = 81.
    for (int i = 0; i < 20; ++i) {
        entries.push_back({{"position", i}, {"player_id", "X" + std::to_string(i)}, {"value", 100 - i}});
    }
    backend.answer(200, nlohmann::json{{"statistic", "ChallengeScore"}, {"entries", entries}}.dump());
    world.step(kFrame);
    EXPECT_EQ(scores[19]->text, "81");
    EXPECT_EQ(backend.lastPath(), "/v1/leaderboard/rank");
    // Positions count from zero, so 41 is shown as place 42.
    backend.answer(200, R"({"statistic":"ChallengeScore","player_id":"P1","position":41,"value":3})");
    world.step(kFrame);
    EXPECT_EQ(ownRank->text, "Your place: 42   3");
}

TEST_F(ChallengeUiTest, FailuresFetchAgainAfterAPauseThatDoublesToThirtySecondsAndStopWhenClosed) {
    backend.logIn();
    makeScreen();
    // Each failure is answered at once; the next request's time is read off the engine clock.
    std::vector<double> pauses;
    double failedAt = 0, now = 0;
    std::size_t seen = backend.sent();
    // This first failure answers the upload. What follows each pause is the board fetch, not a
    // second upload, as the path check in the loop shows.
    backend.fail();
    // The eight pauses add up to 1 + 2 + 4 + 8 + 16 + 30 + 30 + 30 = 121 seconds. The limit of 300
    // ends the loop if the requests stop coming.
    while (pauses.size() < 8 && now < 300) {
        world.step(kFrame);
        now += kFrame;
        if (backend.sent() != seen) {
            seen = backend.sent();
            EXPECT_EQ(backend.lastPath(), "/v1/leaderboard");
            // Rounding to a tenth of a second hides the frame or so lost between a failure and the
            // step that handles it.
            pauses.push_back(std::round((now - failedAt) * 10) / 10);
            failedAt = now;
            backend.fail();
        }
    }
    // The sixth pause would be 32 seconds if it doubled again; the cap holds it and the later ones
    // at 30.
    EXPECT_EQ(pauses, (std::vector<double>{1, 2, 4, 8, 16, 30, 30, 30}));

    screen->setActive(false);
    const std::size_t closedAt = backend.sent();
    // More than twice the longest pause, so a retry still pending from before the closing would
    // show up in the count.
    stepFor(70);
    EXPECT_EQ(backend.sent(), closedAt) << "a closed screen sends nothing";

    // Opened again, a success resets the pause.
    screen->setActive(true);
    backend.answer(200, R"({"statistics":[]})");
    world.step(kFrame);
    backend.fail();
    world.step(kFrame);
    const std::size_t afterFailure = backend.sent();
    // Just over the first pause of one second. Had the pause stayed at 30, nothing would have been
    // sent by now; the new request is left unanswered, so only one is added.
    stepFor(1.05);
    EXPECT_EQ(backend.sent(), afterFailure + 1);
}

TEST_F(ChallengeUiTest, OfflineTheScreenSaysItNeedsALogInAndSendsNothing) {
    makeScreen();
    EXPECT_TRUE(notice->activeSelf());
    // Long enough for a first retry after one second, so neither the opening nor a retry sends
    // anything without a session.
    stepFor(3);
    EXPECT_EQ(backend.sent(), 0u);
}

} // namespace
