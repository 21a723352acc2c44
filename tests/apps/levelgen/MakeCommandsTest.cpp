#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RunCorvalis.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

using levelgen_test::readFile;
using levelgen_test::runCorvalis;

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// SECONDS of silence as 16-bit mono WAV at 48 kHz: a clip with no score beside it.
void writeSilentWav(const fs::path& path, int seconds) {
    const std::uint32_t rate = 48000;
    const std::uint32_t dataBytes = rate * 2 * static_cast<std::uint32_t>(seconds);
    std::string wav;
    const auto put = [&wav](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            wav.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    wav += "RIFF";
    put(36 + dataBytes, 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    wav += "data";
    put(dataBytes, 4);
    wav.append(dataBytes, '\0');
    writeFile(path, wav);
}

std::string score(const std::string& extra) {
    return R"({"tempo": 100, "beats": 40, )" + extra +
           R"("tracks": [{"instrument": "kick", "pattern": "x"}]})";
}

// An asset folder of one's own: a score of 24 s at 100 BPM, a 2 s clip with no score, a
// score with a misspelt key, and a demo score that stands in front of the shipped one.
class MakeCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        writeFile(assets_ / "music/song.score.json", score(""));
        writeFile(assets_ / "music/typo.score.json", score(R"("tepmo": 90, )"));
        writeFile(assets_ / "music/demo.score.json", score(""));
        writeSilentWav(assets_ / "music/plain.wav", 2);
    }

    // A track on music/song.ogg: turns at beats 4 and 8, the ending at beat 16 (9.6 s).
    static nlohmann::json track() {
        return {{"name", "Song"},
                {"recordKey", "Song"},
                {"displayNames", {"a", "b", "c", "d", "e"}},
                {"music", {{"clip", "music/song.ogg"}, {"bpm", 100}}},
                {"turns", {4, 8}},
                {"ending", {{"beat", 16}}}};
    }

    // make-level on TRACK with --assets; the scene goes to scenes/Song.json in the folder.
    int makeLevel(const nlohmann::json& json) {
        writeFile(folder_ / "Song.track.json", json.dump());
        return runCorvalis("make-level '" + (folder_ / "Song.track.json").string() +
                               "' -o scenes/Song.json --assets '" + assets_.string() + "'",
                           folder_);
    }

    corvalis_test::TempFolder temp_{"levelgen-make"};
    const fs::path& folder_ = temp_.path();
    const fs::path assets_ = folder_ / "assets";
};

// The music is read from the asset folder given: its own demo score (100 BPM) stands in front
// of the shipped one (120 BPM), and the scene lands in the folder.
TEST_F(MakeCommandsTest, MakeLevelReadsAndWritesTheAssetFolderGiven) {
    nlohmann::json json = track();
    ASSERT_EQ(makeLevel(json), 0) << readFile(folder_ / "err");
    EXPECT_TRUE(fs::is_regular_file(assets_ / "scenes/Song.json"));
    EXPECT_NE(readFile(folder_ / "err").find("note: 'music/song.ogg' is not rendered yet"), std::string::npos);

    json["music"]["clip"] = "music/demo.ogg"; // rendered by the build
    EXPECT_EQ(makeLevel(json), 0) << readFile(folder_ / "err");
    EXPECT_EQ(readFile(folder_ / "err"), "");
    json["music"]["clip"] = "music/plain.wav";
    json["turns"] = {1, 2};
    json["ending"]["beat"] = 3; // 1.8 s of the 2 s clip
    EXPECT_EQ(makeLevel(json), 0) << readFile(folder_ / "err");

    EXPECT_EQ(
        runCorvalis("make-level x.json -o y.json --assets '" + (folder_ / "none").string() + "'", folder_),
        2);
    EXPECT_NE(
        readFile(folder_ / "err").find("--assets: '" + (folder_ / "none").string() + "' is not a folder"),
        std::string::npos);
}

// A track that does not fit its music is refused with the key at fault, and no scene written.
TEST_F(MakeCommandsTest, MakeLevelRefusesATrackThatDoesNotFitItsMusic) {
    const std::string song = (assets_ / "music/song.score.json").string();
    const std::vector<std::pair<std::function<void(nlohmann::json&)>, std::string>> cases = {
        {[](auto& j) { j["music"]["clip"] = "music/missing.ogg"; },
         "music.clip: neither 'music/missing.ogg' nor its score 'music/missing.score.json' is in the asset "
         "folders (" +
             assets_.string() + ", "},
        {[](auto& j) { j["music"]["clip"] = "../song.ogg"; },
         "music.clip: '../song.ogg' must be a relative path inside the asset folders"},
        {[](auto& j) { j["music"]["clip"] = "music/typo.ogg"; },
         "music.clip: " + (assets_ / "music/typo.score.json").string() + ": score: unknown key \"tepmo\""},
        {[](auto& j) { j["music"]["bpm"] = 120; },
         "music.bpm: 120 differs from the tempo of " + song + ", 100"},
        {[](auto& j) { j["ending"]["beat"] = 48; },
         "ending.beat: 48 comes at 28.8 s, after the music ends at 24 s (" + song + ")"},
        {[](auto& j) { j["music"]["clip"] = "music/plain.wav"; },
         "ending.beat: 16 comes at 9.6 s, after the music ends at 2 s (" +
             (assets_ / "music/plain.wav").string() + ")"},
    };
    for (const auto& [spoil, expected] : cases) {
        nlohmann::json json = track();
        spoil(json);
        EXPECT_EQ(makeLevel(json), 1) << expected;
        const std::string errors = readFile(folder_ / "err");
        EXPECT_NE(errors.find((folder_ / "Song.track.json").string() + ": " + expected), std::string::npos)
            << errors;
        EXPECT_FALSE(fs::exists(assets_ / "scenes/Song.json")) << expected;
    }
}

// The scene is checked as `validate` checks it before it replaces the old one: here a road
// block template of one's own that the game cannot load.
TEST_F(MakeCommandsTest, MakeLevelWritesNoSceneTheGameWouldRefuse) {
    writeFile(assets_ / "templates/RoadBlock.json",
              R"({"name": "Road", "components": [{"type": "BoxCollider", "fields": {"size": "wide"}}]})");
    writeFile(assets_ / "scenes/Song.json", "the old scene");
    EXPECT_EQ(makeLevel(track()), 1);
    const std::string errors = readFile(folder_ / "err");
    EXPECT_NE(errors.find("the scene made for '" + (assets_ / "scenes/Song.json").string() +
                          "' has problems; nothing written:"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("templates/RoadBlock.json"), std::string::npos) << errors;
    EXPECT_EQ(readFile(assets_ / "scenes/Song.json"), "the old scene");
    EXPECT_FALSE(fs::exists(assets_ / "scenes/Song.json.partial"));
}

TEST_F(MakeCommandsTest, MakeMusicRefusesAMisspeltKeyAndWritesNothing) {
    const fs::path typo = assets_ / "music/typo.score.json";
    EXPECT_EQ(runCorvalis("make-music '" + typo.string() + "' -o '" + (folder_ / "typo.ogg").string() + "'",
                          folder_),
              1);
    EXPECT_NE(
        readFile(folder_ / "err").find("make-music: " + typo.string() + ": score: unknown key \"tepmo\""),
        std::string::npos)
        << readFile(folder_ / "err");
    EXPECT_FALSE(fs::exists(folder_ / "typo.ogg"));
}

} // namespace

// The scene checker's verdict on what the track's script wrote comes back by the track's key,
// checked against the same component registry as `validate`.
TEST_F(MakeCommandsTest, MakeLevelTellsAScriptFieldTheGameWouldRefuseByItsTrackKey) {
    nlohmann::json json = track();
    json["scenery"] = {{{"name", "Lamp"},
                        {"beat", 6},
                        {"offset", {0, 4, 0}},
                        {"components", {{{"type", "Light"}, {"fields", {{"range", "far"}}}}}}}};
    json["triggers"] = {{{"beat", 5}, {"type", "CameraShake"}, {"fields", {{"quake", "big"}}}},
                        {{"beat", 6}, {"type", "NoSuchTrigger"}},
                        {{"beat", 7}, {"type", "EndingOpenTrigger"}, {"fields", {{"ending", {{"ref", "Lamp"}}}}}}};
    EXPECT_EQ(makeLevel(json), 1);
    const std::string errors = readFile(folder_ / "err");
    const std::string trackFile = (folder_ / "Song.track.json").string();
    for (const std::string& expected : std::initializer_list<std::string>{
             trackFile + ": scenery[0].components[0].fields.range: expected a number",
             trackFile + ": triggers[0].fields.quake: expected a number",
             trackFile + ": triggers[1] (component 'NoSuchTrigger'): unknown component type",
             trackFile + ": triggers[2].fields.ending: object 'scenery:Lamp' has no Ending",
         }) {
        EXPECT_NE(errors.find(expected), std::string::npos) << expected << "\n" << errors;
    }
    EXPECT_FALSE(fs::exists(assets_ / "scenes/Song.json"));
}
