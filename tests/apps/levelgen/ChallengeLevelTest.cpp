/*
 * Checks the shipped challenge level twice over: first as data, then as a played run. The scene
 * test rebuilds the level from its track file, compares the result with the committed scene and
 * looks through the component tree for what a challenge level must and must not hold. The run test
 * derives a tap script from the same track's turns, plays it through the command-line program in a
 * temporary folder, and reads the score and the final screen back from the JSON summary.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "DemoTestSupport.h"
#include "JsonFile.h"
#include "LevelScene.h"
#include "RunCorvalis.h"
#include "SceneJson.h"
#include "TempFolder.h"
#include "Track.h"
#include "platform/scene/SceneLoader.h"

// The challenge level: challenge tapers on every corner, no start page or base; its best
// score is what the Challenge scene uploads.
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kAssets = CORVALIS_SOURCE_DIR "/assets";

// Returns the matching components, not the objects that carry them, in document order with a
// parent's before its children's. The pointers reach into the caller's JSON, which must outlive
// the result and stay unmodified.
std::vector<const json*> objectsWith(const json& objects, const std::string& type,
                                     std::vector<const json*> found = {}) {
    for (const json& object : objects) {
        if (object.contains("components")) {
            for (const json& part : object["components"]) {
                if (part.value("type", "") == type) {
                    found.push_back(&part);
                }
            }
        }
        if (object.contains("children")) {
            // The list is moved into the recursive call and handed back with the children's
            // matches appended, so earlier finds are kept.
            found = objectsWith(object["children"], type, std::move(found));
        }
    }
    return found;
}

using ChallengeLevelSceneTest = corvalis_test::ShippedLevelTest<>;

TEST_F(ChallengeLevelSceneTest, IsWhatItsTrackMakesWithATaperOnEveryCornerAndNoStartPage) {
    std::vector<std::string> errors;
    const auto track = levelgen::loadTrackFile(kAssets / "tracks/ChallengeLevel1.track.json", errors);
    ASSERT_TRUE(track) << errors.front();
    ASSERT_TRUE(track->challenge);
    std::string unreadable;
    const auto committed = levelgen::readJsonFile(kAssets / "scenes/ChallengeLevel1.json", unreadable);
    ASSERT_TRUE(committed) << unreadable;
    // Both sides go through the same formatter, so whitespace in the committed file cannot cause a
    // mismatch.
    EXPECT_EQ(levelgen::scene::format(levelgen::makeLevelScene(*track)), levelgen::scene::format(*committed))
        << "regenerate with: corvalis make-level assets/tracks/ChallengeLevel1.track.json -o "
           "assets/scenes/ChallengeLevel1.json";
    const auto issues = platform::SceneLoader::validateFile(kAssets / "scenes/ChallengeLevel1.json");
    EXPECT_TRUE(issues.empty()) << platform::describeIssues(issues);

    const json& objects = (*committed)["objects"];
    EXPECT_EQ(objectsWith(objects, "ChallengeTaper").size(), track->turns.size());
    EXPECT_TRUE(objectsWith(objects, "LineBase").empty());
    const auto lines = objectsWith(objects, "MainLine");
    // Fatal on failure, because the next line indexes the first match.
    ASSERT_EQ(lines.size(), 1u);
    const json& gui = (*lines[0])["fields"]["gUIObjects"];
    EXPECT_FALSE(gui.contains("StartPage"));
    EXPECT_TRUE(gui.contains("ScoreText") && gui.contains("ReturnText"));
}

// Every turn tapped on its beat: each taper rates "Perfect" (3 points), the run's score is
// kept as the level's best, and the panel's menu button leads to the Challenge scene, which
// shows that best.
TEST(ChallengeLevelTest, TapsOnTheBeatScoreAndTheBestShowsOnTheChallengeScreen) {
    std::vector<std::string> errors;
    const auto track = levelgen::loadTrackFile(kAssets / "tracks/ChallengeLevel1.track.json", errors);
    ASSERT_TRUE(track);
    corvalis_test::TempFolder temp{"levelgen-challenge"};
    {
        // The enclosing block closes the stream, so the whole script is on disk before the program
        // reads it.
        std::ofstream script(temp.path() / "taps.txt");
        script << "0.5s tap\n";
        for (double beat : track->turns) {
            // Turn times count from the start tap at 0.5 s, so a turn 4 s into the track is tapped
            // at 4.5 s.
            script << 0.5 + track->secondsAt(beat) << "s tap\n";
        }
        // The click has to come after the run has ended, and the 2 s left before the 38 s limit
        // let the next scene come up.
        script << "36s click Canvas/GameOver/MenuButton\n";
    }
    fs::create_directories(temp.path() / "prefs");
    // The temporary stream closes at the end of this statement, so the preferences are complete
    // before the run starts.
    std::ofstream(temp.path() / "prefs/prefs.json")
        << R"({"entries": {"Language": {"type": "int", "value": 2}}, "format": 1})";
    const fs::path summary = temp.path() / "summary";
    ASSERT_EQ(levelgen_test::runCorvalis("run ChallengeLevel1 --input '" +
                                             (temp.path() / "taps.txt").string() +
                                             "' --seconds 38 --prefs '" + (temp.path() / "prefs").string() +
                                             "' --summary '" + summary.string() + "' --summary-of Text",
                                         temp.path()),
              0)
        << levelgen_test::readFile(temp.path() / "err");
    const auto result = json::parse(levelgen_test::readFile(summary));
    EXPECT_EQ(result["scene"], "Challenge");
    const int best = result["preferences"]["Challenge1ChallengeScore"]["value"];
    const int basic = 100; // a finished run's percentage; the level has no diamonds
    // With 10 turns, for example, the record would have to be exactly 100 + 3 x 10 = 130.
    EXPECT_EQ(best, basic + 3 * static_cast<int>(track->turns.size()));
    bool shown = false;
    // The summary lists several texts, and one exact match is enough.
    for (const json& text : result["components"]["Text"]) {
        shown = shown || text["fields"]["text"] == "Highest Score: " + std::to_string(best);
    }
    EXPECT_TRUE(shown);
}

} // namespace
