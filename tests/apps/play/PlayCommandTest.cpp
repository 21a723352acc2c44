#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SyntheticSong.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string err;
};

class PlayCommandTest : public testing::Test {
protected:
    // Runs `corvalis play ARGS` under `env ENVIRONMENT`, with the prefs in the test's folder.
    // SDL's video start leaves libdbus's allocations behind; the leak check still sees ours.
    Outcome play(const std::string& environment, const std::string& args) {
        const fs::path err = temp_ / "err";
        const fs::path suppressions = temp_ / "lsan";
        std::ofstream(suppressions) << "leak:libdbus-1.so\n";
        const std::string command = "env " + environment + " LSAN_OPTIONS=suppressions='" +
                                    suppressions.string() + "' '" + CORVALIS_EXE + "' play --prefs '" +
                                    prefs().string() + "' " + args + " >/dev/null 2>'" + err.string() + "'";
        const int raw = std::system(command.c_str());
        Outcome outcome;
        outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(err);
        std::stringstream text;
        text << in.rdbuf();
        outcome.err = text.str();
        return outcome;
    }
    fs::path prefs() const { return temp_ / "prefs"; }
    // Runs `corvalis run ARGS` headless under `env ENVIRONMENT`, its log in the test's folder.
    void run(const std::string& environment, const std::string& args) {
        const std::string command = "env " + environment + " '" + CORVALIS_EXE + "' run " + args + " --prefs '" +
                                    prefs().string() + "' --log '" + (temp_ / "log").string() + "' >/dev/null 2>&1";
        const int raw = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << command;
    }

    static constexpr const char* kNoDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
    corvalis_test::TempFolder temp_{"play-command"};
};

// With nothing to show the game on, play says so and what to do instead, and leaves no files.
TEST_F(PlayCommandTest, WithNoDisplayItSaysSoAndExitsWithStatusTwo) {
    struct Case {
        const char* environment;
        const char* reason;
    };
    for (const Case& c : {
             Case{kNoDisplay, "DISPLAY and WAYLAND_DISPLAY are not set"},
             // No X server there: SDL's own probing falls through to its offscreen driver.
             Case{"-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:4242", "no driver reached the display"},
             Case{"-u WAYLAND_DISPLAY DISPLAY=:4242 SDL_VIDEODRIVER=x11", "SDL"},
             Case{"-u WAYLAND_DISPLAY DISPLAY=:4242 SDL_VIDEODRIVER=nonesuch", "SDL"},
         }) {
        const Outcome outcome = play(c.environment, "");
        EXPECT_EQ(outcome.status, 2) << c.environment << "\n" << outcome.err;
        EXPECT_NE(outcome.err.find("corvalis play: no display found ("), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
        for (const char* hint : {"corvalis run Demo --autoplay", "make play", "corvalis play --offscreen"}) {
            EXPECT_NE(outcome.err.find(hint), std::string::npos) << hint << "\n" << outcome.err;
        }
        EXPECT_FALSE(fs::exists(prefs()));
    }
}

TEST_F(PlayCommandTest, FpsMustBeAWholeNumberInTheSaneRange) {
    const std::string range = "--fps needs a whole number of frames per second from 10 to 1000, not ";
    struct Case {
        const char* args;
        std::string message;
    };
    for (const Case& c : {
             Case{"--fps", "--fps needs a value"},
             Case{"--fps 0", range + "'0'"},
             Case{"--fps 9", range + "'9'"},
             Case{"--fps 1001", range + "'1001'"},
             Case{"--fps -60", range + "'-60'"},
             Case{"--fps 60fps", range + "'60fps'"},
             Case{"--fps 1e2", range + "'1e2'"},
             Case{"--fps ''", range + "''"},
             Case{"--fps 99999999999999999999999", range + "'99999999999999999999999'"},
         }) {
        // Mesa's driver unloads before the leak check and leaves unnamed reports (the renderer's
    // own tests check for leaks in process).
    const Outcome outcome = play(std::string(kNoDisplay) + " ASAN_OPTIONS=detect_leaks=0", c.args);
        EXPECT_EQ(outcome.status, 2) << c.args;
        EXPECT_NE(outcome.err.find("corvalis play: " + c.message + "\n"), std::string::npos) << c.args << "\n"
                                                                                            << outcome.err;
        EXPECT_NE(outcome.err.find("usage: corvalis play"), std::string::npos) << outcome.err;
    }
}

// A client configuration it cannot use stops it before any window, and the offscreen game
// says which one it uses.
TEST_F(PlayCommandTest, TheClientConfigurationIsCheckedFirstAndApplied) {
    std::ofstream(temp_ / "client.toml") << "[server]\nurl = \"https://game.example:9443\"\n";
    std::ofstream(temp_ / "wrong.toml") << "[server]\nurl = \"gopher://game.example\"\n";
    const Outcome refused = play(kNoDisplay, "--client-config '" + (temp_ / "wrong.toml").string() + "'");
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("corvalis play: " + (temp_ / "wrong.toml").string() + ": server.url: needs an https://"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("no display found"), std::string::npos) << refused.err;

    // Mesa's driver unloads before the leak check and leaves unnamed reports.
    const Outcome applied = play(std::string(kNoDisplay) + " ASAN_OPTIONS=detect_leaks=0",
                                 "'" CORVALIS_ASSET_DIR "/scenes/Example.json' --offscreen --frames 3 --client-config '" +
                                     (temp_ / "client.toml").string() + "'");
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_NE(applied.err.find("client configuration: " + (temp_ / "client.toml").string() +
                               ", server https://game.example:9443"),
              std::string::npos)
        << applied.err;
}

// --offscreen draws with no display, paced to the cap it is given.
TEST_F(PlayCommandTest, OffscreenPlaysWithoutADisplayAtTheGivenCap) {
    // Mesa's driver unloads before the leak check and leaves unnamed reports (the renderer's
    // own tests check for leaks in process).
    const Outcome outcome =
        play(std::string(kNoDisplay) + " ASAN_OPTIONS=detect_leaks=0",
             "'" CORVALIS_ASSET_DIR "/scenes/Example.json' --offscreen --fps 30 --frames 3");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("play: drawing offscreen"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("play: no vertical sync, frames capped at 30 per second"), std::string::npos)
        << outcome.err;
}

// A song of one's own becomes a level in the player's data folder, which the game then finds
// by name and keeps in its build list after the shipped scenes.
TEST_F(PlayCommandTest, FromAudioMakesTheLevelInThePlayersFolderAndPlaysIt) {
    const auto song = test_support::synthesizeSong(124, 30);
    test_support::writeWav((temp_ / "My Song.wav").string(), song.mono, song.rate);
    const std::string data = "XDG_DATA_HOME='" + (temp_ / "data").string() + "'";
    const Outcome outcome = play(std::string(kNoDisplay) + " ASAN_OPTIONS=detect_leaks=0 " + data,
                                 "--from-audio '" + (temp_ / "My Song.wav").string() + "' --offscreen --frames 3");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const fs::path levels = temp_ / "data/corvalis/assets";
    for (const char* made : {"scenes/My_Song.json", "tracks/My_Song.track.json", "music/My_Song.ogg"}) {
        EXPECT_TRUE(fs::is_regular_file(levels / made)) << made;
    }
    std::ifstream in(levels / "scenes/build.json");
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(list.find("\"ChallengeLevel1\",\"My_Song\"]"), std::string::npos) << list;

    const std::string run = "env " + data + " '" + CORVALIS_EXE + "' run My_Song --autoplay --seconds 42 --prefs '" +
                            prefs().string() + "' --log '" + (temp_ / "log").string() + "' >/dev/null 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(run.c_str())), 0);
    std::ifstream log(temp_ / "log");
    const std::string logText((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logText.find("won: 100 %"), std::string::npos) << logText.substr(logText.size() > 300 ? logText.size() - 300 : 0);
}

// The next start shows the player's level in the menu, after the game's own and once however
// often it was made, and a player reaches it with the arrow; with no levels of the player's the
// menu is the shipped one.
TEST_F(PlayCommandTest, ThePlayersLevelIsInTheMenuOnceFromTheNextStart) {
    const auto song = test_support::synthesizeSong(124, 30);
    test_support::writeWav((temp_ / "My Song.wav").string(), song.mono, song.rate);
    const std::string data = "XDG_DATA_HOME='" + (temp_ / "data").string() + "'";
    for (int made = 0; made < 2; ++made) {
        const Outcome outcome = play(std::string(kNoDisplay) + " ASAN_OPTIONS=detect_leaks=0 " + data,
                                     "--from-audio '" + (temp_ / "My Song.wav").string() + "' --offscreen --frames 3");
        ASSERT_EQ(outcome.status, 0) << outcome.err;
    }
    // The levels of the menu the game shows, in order (the closed entry's scene is "").
    auto menuLevels = [&](const std::string& environment) {
        const fs::path summary = temp_ / "summary.json";
        run(environment, "Menu --frames 2 --summary-of LevelMenu --summary '" + summary.string() + "'");
        std::ifstream in(summary);
        const auto made = nlohmann::json::parse(in);
        std::vector<std::string> scenes;
        for (const auto& level : made["components"]["LevelMenu"][0]["fields"]["SetLevels"]) {
            scenes.push_back(level["SceneName"]);
        }
        return scenes;
    };
    EXPECT_EQ(menuLevels(data), (std::vector<std::string>{"Demo", "Showcase", "My_Song", ""}));
    EXPECT_EQ(menuLevels("XDG_DATA_HOME='" + (temp_ / "nothing").string() + "'"),
              (std::vector<std::string>{"Demo", "Showcase", ""}));

    std::ofstream(temp_ / "steps.txt") << "0.5s click Canvas/Levels/Right\n"
                                          "1s click Canvas/Levels/Right\n"
                                          "2s click Canvas/Levels/Preview\n";
    run(data, "Menu --seconds 4 --input '" + (temp_ / "steps.txt").string() + "'");
    std::ifstream log(temp_ / "log");
    const std::string logText((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logText.find("run: scene 'My_Song' from frame"), std::string::npos) << logText;
}

} // namespace
