/*
 * Checks how the online description's two sections are parsed, starting from one valid JSON
 * object. That object must parse whole and a description with neither section must give nothing,
 * both without errors. Each case then damages a fresh copy in one place and expects a single error
 * naming the key at fault.
 */
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "OnlineScenes.h"

namespace {

using nlohmann::json;

json fiveTexts() {
    return json::array({"a", "b", "c", "d", "e"});
}

json sections() {
    json account = json::object(), challenge = json::object();
    // A required key left out here would fail the unspoilt read too, as the case that erases
    // "Play" shows.
    for (const char* key : {"HomeButton", "Title", "DisplayName", "Username", "Email", "SendRecovery",
                            "NewName", "Rename", "NeedsLogIn", "Home"}) {
        account[key] = fiveTexts();
    }
    for (const char* key : {"HomeButton", "Title", "Play", "NeedsLogIn", "Home"}) {
        challenge[key] = fiveTexts();
    }
    return {
        {"account", {{"texts", account}}},
        {"challenge", {{"level", "Challenge1"}, {"leaderboard", "ChallengeScore"}, {"texts", challenge}}}};
}

TEST(OnlineScenesTest, TheSectionsAreReadOrEachProblemNamesItsKey) {
    std::vector<std::string> errors;
    const auto read = levelgen::parseOnlineDescription(sections(), errors);
    ASSERT_TRUE(read) << errors.front();
    EXPECT_EQ(read->challengeLevel, "Challenge1");
    EXPECT_EQ(read->leaderboard, "ChallengeScore");
    // No result and no error together mean that the sections are simply absent; a caller can't
    // take an empty result alone for a failure.
    EXPECT_FALSE(levelgen::parseOnlineDescription(json{{"levels", json::array()}}, errors))
        << "no sections, none";
    EXPECT_TRUE(errors.empty());

    struct Case {
        const char* what;
        std::function<void(json&)> spoil;
        const char* error;
    };
    // Once one section is present the other is required: erasing "account" whole gives the same
    // error as erasing its texts. Erasing element 0 of "Rename" leaves four texts of five.
    const Case cases[] = {
        {"no texts", [](json& j) { j["account"].erase("texts"); },
         "account.texts: expected {KEY: [five texts], ...}"},
        {"four texts", [](json& j) { j["account"]["texts"]["Rename"].erase(0); },
         "account.texts.Rename: expected five texts, one per language"},
        {"a missing key", [](json& j) { j["challenge"]["texts"].erase("Play"); },
         "challenge.texts.Play: expected five texts, one per language"},
        {"no level", [](json& j) { j["challenge"].erase("level"); }, "challenge.level: expected a text"},
        {"an empty statistic", [](json& j) { j["challenge"]["leaderboard"] = ""; },
         "challenge.leaderboard: expected a text"},
        {"only one section", [](json& j) { j.erase("account"); },
         "account.texts: expected {KEY: [five texts], ...}"},
    };
    for (const Case& c : cases) {
        json spoilt = sections();
        c.spoil(spoilt);
        // The vector is shared by all cases, so it is emptied for the count below to cover this
        // one alone.
        errors.clear();
        EXPECT_FALSE(levelgen::parseOnlineDescription(spoilt, errors)) << c.what;
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_EQ(errors.front(), c.error) << c.what;
    }
}

} // namespace
