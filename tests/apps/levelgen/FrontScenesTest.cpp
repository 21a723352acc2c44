/*
 * Checks the front menus through what the tools and the game leave behind: generated files,
 * printed output, a log and a JSON summary. Two tests start corvalis with runCorvalis and read its
 * output from the files out and err in the folder they pass. The pointer test instead calls
 * runHeadless in this process, and the preview test calls the levelgen functions on a scene held
 * in memory. The tests that write files each do so in a TempFolder of their own, so they share no
 * files or preferences.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DemoTestSupport.h"
#include "HeadlessRunner.h"
#include "LevelPreview.h"
#include "RunCorvalis.h"
#include "TempFolder.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/SceneLoader.h"

namespace {

const std::filesystem::path kAssets = CORVALIS_SOURCE_DIR "/assets";

using levelgen_test::readFile;

// The committed front scenes are what make-front writes from the committed description and
// levels, and they load.
TEST(FrontScenesTest, CommittedScenesAreTheGeneratedOnes) {
    corvalis_test::TempFolder folder("front-scenes");
    ASSERT_EQ(levelgen_test::runCorvalis("make-front -o '" + folder.path().string() + "'", folder.path()), 0)
        << readFile(folder / "err");
    // The whole texts are compared, so a change of layout or key order in the generator's output
    // fails here just as a changed value does. A new front scene must be added to this list to be
    // covered.
    for (const char* scene : {"Login.json", "Home.json", "Menu.json", "Account.json", "Challenge.json"}) {
        EXPECT_EQ(readFile(folder / scene), readFile(kAssets / "scenes" / scene))
            << "regenerate with: corvalis make-front -o assets/scenes";
    }
}

// What a damaged data folder lists never breaks the menu: the list that cannot be read, and the
// levels whose scene is missing or no level, are logged and left out.
TEST(FrontScenesTest, ADamagedDataFolderLeavesTheShippedLevelsInTheMenu) {
    corvalis_test::TempFolder folder("front-data");
    // The game processes started here take this folder for the player's data folder.
    struct DataHome {
        std::string saved = std::getenv("XDG_DATA_HOME");
        // Runs on every way out of the test, a failed ASSERT's early return included, and before
        // the folder is removed, since it was declared after it.
        ~DataHome() { setenv("XDG_DATA_HOME", saved.c_str(), 1); }
    } restored;
    // Must come before runCorvalis, as a started process inherits the environment of that moment.
    setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    const auto front = folder / "corvalis/assets/tracks/front.json";
    std::filesystem::create_directories(front.parent_path());
    struct Case {
        const char* list;
        std::vector<std::string> logged;
    };
    // The first list is 29 characters long and its array is never closed, so the parser meets the
    // end of the text at column 30. The second parses, but neither entry can be played: Gone has
    // no scene file, and Example has a scene without a MainLine.
    const Case cases[] = {
        {R"({"levels": [{"scene": "Gone"})", {"front.json: malformed JSON at line 1, column 30"}},
        {R"({"levels": [{"scene": "Gone"}, {"scene": "Example"}]})",
         {"level menu: no scene 'Gone' in the asset folders: left out of the menu",
          "level menu: the scene 'Example' has no MainLine: left out of the menu"}},
    };
    for (const auto& c : cases) {
        // The stream is a temporary: it replaces the previous case's list and is closed at the end
        // of this statement, so the game finds the whole text on disk.
        std::ofstream(front) << c.list;
        ASSERT_EQ(levelgen_test::runCorvalis("run Menu --frames 2 --summary-of LevelMenu --prefs '" +
                                                 (folder / "prefs").string() + "'",
                                             folder.path()),
                  0)
            << c.list;
        const auto summary = nlohmann::json::parse(readFile(folder / "out"));
        std::vector<std::string> listed;
        for (const auto& level : summary["components"]["LevelMenu"][0]["fields"]["SetLevels"]) {
            listed.push_back(level["SceneName"]);
        }
        // Both cases expect the same entries in the same order: a bad list neither adds an entry
        // nor takes a shipped one away.
        EXPECT_EQ(listed, (std::vector<std::string>{"Demo", "Showcase", ""})) << c.list;
        const std::string err = readFile(folder / "err");
        for (const auto& line : c.logged) {
            EXPECT_NE(err.find(line), std::string::npos) << line << " in\n" << err;
        }
    }
}

// The two near blocks stand at x 12 and 16, so their centre is x 14, z 10, and they come out at x
// -2 and 2. Heights are kept: the wall stays at y 1. The block at x 500 is too far along to be
// copied.
TEST(FrontScenesTest, APreviewCopiesTheOpeningStretchAroundItsCentre) {
    const auto scene = nlohmann::json::parse(R"({"settings": {"fog": {"start": 12, "end": 50, "color": "#102030"}},
        "objects": [
          {"name": "Line", "position": [10, 0, 10], "components": [
            {"type": "AudioSource", "fields": {"clip": "music/a.ogg"}},
            {"type": "MainLine", "fields": {"mainObjects": {"LineColor": "#FF0000"},
              "gUIObjects": {"LevelInformation": {"CompareLevelName": "A", "MaxDiamondCount": 4, "HasCrown": false}}}}]},
          {"template": "templates/RoadBlock.json", "position": [12, 0, 10]},
          {"template": "templates/Wall.json", "position": [16, 1, 10]},
          {"template": "templates/RoadBlock.json", "position": [500, 0, 10]}]})");
    std::string error;
    const auto look = levelgen::readLevelLook(scene, "LevelA", error);
    ASSERT_TRUE(look) << error;
    EXPECT_EQ(look->compareLevelName, "A");
    EXPECT_EQ(look->maxDiamondCount, 4);
    EXPECT_FALSE(look->hasCrown);
    EXPECT_EQ(look->music, "music/a.ogg");
    EXPECT_EQ(look->lineColor, "#FF0000");
    // The scene names no background colour of its own; the expected one is the fog's.
    EXPECT_EQ(look->backgroundColor, "#102030");
    EXPECT_EQ(look->fogStart, 12);
    EXPECT_EQ(look->fogEnd, 50);

    const auto preview = levelgen::levelPreview(scene, "APreview", {20, 0.5});
    ASSERT_EQ(preview["children"].size(), 2u) << "the far block is left out";
    EXPECT_EQ(preview["children"][0]["position"], nlohmann::json::parse("[-2.0, 0.0, 0.0]"));
    EXPECT_EQ(preview["children"][1]["position"], nlohmann::json::parse("[2.0, 1.0, 0.0]"));
    // The scale sits on the preview's root, so the children's positions above are still in the
    // level's units.
    EXPECT_EQ(preview["scale"], nlohmann::json::parse("[0.5, 0.5, 0.5]"));

    EXPECT_FALSE(levelgen::readLevelLook(nlohmann::json::parse(R"({"objects": []})"), "Empty", error));
    EXPECT_EQ(error, "the scene 'Empty' has no MainLine");
}

// The pointer alone, by object path: Home, the level menu, past the Showcase to the last entry
// (closed: its preview cannot start), back, the demo started (its start base launched, then
// the start tap) and crashed, the end-of-run panel's Menu, Home, the settings, quality from 0
// down to 4, back.
TEST(FrontScenesTest, APlayerGoesEverywhereWithThePointer) {
    corvalis_test::TempFolder folder("front-flow");
    // Times count from the start of the run and go on across scene changes. The tap at 8 s
    // launches the start base and the one at 9.7 s starts the line; no turn is tapped after it, so
    // the line crashes well before the click at 16 s.
    std::ofstream(folder / "flow.txt") << "0.1s click Canvas/Home/Play\n"
                                          "0.5s click Canvas/Levels/Right\n"
                                          "1s click Canvas/Levels/Right\n"
                                          "2.5s click Canvas/Levels/Preview\n"
                                          "3s click Canvas/Levels/Left\n"
                                          "3.5s click Canvas/Levels/Left\n"
                                          "5s click Canvas/Levels/Preview\n"
                                          "8s tap 640 360\n"
                                          "9.7s tap\n"
                                          "16s click Canvas/GameOver/MenuButton\n"
                                          "19s click Canvas/Levels/Home\n"
                                          "19.5s click Canvas/Home/Settings\n"
                                          "20s click Canvas/Settings/Quality/QualityDown\n"
                                          "20.5s click Canvas/Settings/Back\n";
    corvalis_app::RunOptions options;
    options.scene = "Home";
    options.seconds = 21.5;
    options.inputFile = (folder / "flow.txt").string();
    options.prefsDir = (folder / "prefs").string();
    options.logFile = (folder / "run.log").string();
    options.summaryFile = (folder / "summary.json").string();
    options.summaryOf = {"MenuPages"};
    ASSERT_EQ(corvalis_app::runHeadless(options), 0);
    // The run was in this process, so its preference store is taken away before other tests run
    // and before the folder goes.
    platform::Preferences::install(nullptr);

    const std::string log = readFile(folder / "run.log");
    std::size_t at = 0;
    for (const char* step : {"run: scene 'Menu' from frame", "run: scene 'Demo' from frame", "Completed : ",
                             "run: scene 'Menu' from frame", "run: scene 'Home' from frame"}) {
        // Each search starts at the previous match, so the steps must appear in this order.
        // Without that, the second 'Menu' would be found at the first visit, before the Demo.
        at = log.find(step, at);
        ASSERT_NE(at, std::string::npos) << step << " in\n" << log;
    }
    // Catches a click made on the wrong page. Had the closed preview started a level, for example,
    // the Left clicks after it would have had no button to find.
    EXPECT_EQ(log.find("no UI element"), std::string::npos) << log;
    const auto summary = nlohmann::json::parse(readFile(folder / "summary.json"));
    EXPECT_EQ(summary["scene"], "Home");
    const auto& prefs = summary["preferences"];
    EXPECT_EQ(prefs["DisplayQualityLevel"]["value"], 4);
    EXPECT_EQ(prefs["LastPreviewLevel"]["value"], 0);
    // Strictly between 0 and 100: the crashed run was recorded, and it was not a win.
    EXPECT_GT(prefs["DemoPercentage"]["value"].get<int>(), 0);
    EXPECT_LT(prefs["DemoPercentage"]["value"].get<int>(), 100);
}

} // namespace
