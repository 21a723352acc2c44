/*
 * Checks the way from a song to a playable level against music whose true beat times are known.
 * The first tests call the analysis and the track maker directly: analysed gives the tempo and
 * beats, songTrack a track description, and turnSeconds with nearestBeat measures its turns
 * against the song. The later ones run the whole command in a temporary folder, play or validate
 * the level it writes, and feed it unusable songs. A command run leaves its output and errors as
 * out and err in that folder, so a test reads them before it starts the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "RunCorvalis.h"
#include "SongAnalysis.h"
#include "SongTrack.h"
#include "SyntheticSong.h"
#include "TempFolder.h"

namespace {

using levelgen_test::readFile;
using levelgen_test::runCorvalis;
using test_support::synthesizeSong;

// A failed analysis is recorded here with its reason but does not stop the caller, which must
// assert the result before it dereferences it.
std::optional<levelgen::SongAnalysis> analysed(const test_support::SyntheticSong& song) {
    std::string error;
    auto analysis = levelgen::analyseSong(song.mono, song.rate, error);
    EXPECT_TRUE(analysis) << error;
    return analysis;
}

// Turn times of a track description, in seconds after the start tap.
std::vector<double> turnSeconds(const nlohmann::json& track) {
    // Turns are stored in beats, so a beat lasts 60 / bpm seconds: at 120 BPM a turn at beat 4
    // comes 2 s after the start tap. Any error in the stored tempo therefore grows with the
    // distance from the start.
    const double bpm = track["music"]["bpm"].get<double>();
    std::vector<double> seconds;
    for (const auto& beat : track["turns"]) {
        seconds.push_back(beat.get<double>() * 60.0 / bpm);
    }
    return seconds;
}

// Scans the whole list, which must not be empty because the result of min_element is dereferenced.
// Of two beats equally far from t the earlier in the list wins.
double nearestBeat(const std::vector<double>& beats, double t) {
    return *std::min_element(beats.begin(), beats.end(),
                             [t](double a, double b) { return std::abs(a - t) < std::abs(b - t); });
}

TEST(SongLevel, TempoAndTurnsFollowTheBeatsOfSynthesizedMusic) {
    struct Case {
        double bpm;
        double swing;
        double drift;
    };
    // Slow to fast tempos, with swing and drift tried alone, together and not at all, so that a
    // failure's name tells which of them upset the analysis.
    const Case cases[] = {{80, 0, 0}, {100, 0.3, 0}, {128, 0, 0.05}, {150, 0.2, 0.03}, {180, 0, 0}};
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.bpm) + " BPM, swing " + std::to_string(c.swing) + ", drift " +
                                 std::to_string(c.drift);
        const auto song = synthesizeSong(c.bpm, 40, c.swing, c.drift);
        const auto analysis = analysed(song);
        ASSERT_TRUE(analysis) << name;
        // The median is the yardstick because a drifting song has no single tempo to compare with.
        EXPECT_NEAR(analysis->bpm, song.medianTempo(), 1.0) << name;

        std::string error;
        const auto track = levelgen::songTrack(*analysis, {"Song", "music/Song.ogg", levelgen::Density::Hard, 1}, error);
        ASSERT_TRUE(track) << name << ": " << error;
        std::vector<double> errors;
        for (const double t : turnSeconds(*track)) {
            // The distance is taken without sign, so a turn that comes early counts as much as one
            // that comes late.
            errors.push_back(std::abs(t - nearestBeat(song.beats, t)));
        }
        // Sorting puts the median in the middle and the worst turn at the back. Half the turns
        // must lie within 10 ms of a true beat and none may be more than 30 ms away, so neither a
        // general shift nor a single stray turn passes.
        std::sort(errors.begin(), errors.end());
        EXPECT_LE(errors[errors.size() / 2], 0.010) << name;
        EXPECT_LE(errors.back(), 0.030) << name;
    }
}

TEST(SongLevel, EachDensityTurnsMoreThanTheOneBelow) {
    const auto analysis = analysed(synthesizeSong(120, 40));
    ASSERT_TRUE(analysis);
    // Starting from zero makes the strict comparison demand at least one turn of the easiest
    // density too.
    std::size_t previous = 0;
    // The order matters, since a density is compared with the one just before it. All three use
    // the same analysis, so the density alone makes the difference.
    for (const auto density : {levelgen::Density::Easy, levelgen::Density::Normal, levelgen::Density::Hard}) {
        std::string error;
        const auto track = levelgen::songTrack(*analysis, {"Song", "music/Song.ogg", density, 1}, error);
        ASSERT_TRUE(track) << error;
        EXPECT_GT((*track)["turns"].size(), previous);
        previous = (*track)["turns"].size();
    }
}

TEST(SongLevel, NoTwoTurnsCloserThanTheLineCanTake) {
    // Fast music at a slow line: the beats come faster than the corners can follow.
    const auto analysis = analysed(synthesizeSong(180, 30));
    ASSERT_TRUE(analysis);
    std::string error;
    const auto track =
        levelgen::songTrack(*analysis, {"Song", "music/Song.ogg", levelgen::Density::Hard, 1, 1.0f}, error);
    ASSERT_TRUE(track) << error;
    const auto seconds = turnSeconds(*track);
    // The final 1.0f in the options above is the slow line's speed, and the smallest allowed gap
    // is asked for that same speed. The small tolerance absorbs the rounding of turning beats into
    // seconds.
    for (std::size_t i = 1; i < seconds.size(); ++i) {
        EXPECT_GE(seconds[i] - seconds[i - 1], levelgen::shortestTurnGap(1.0f) - 1e-6) << "turn " << i;
    }
}

// The whole command on a song: the level it makes is won by taps on the music's true beats
// (not by autoplay, whose guides stand on the corners whatever the beats), and it is in the
// folder's build list and level menu after every shipped level.
TEST(SongLevel, ALevelMadeFromASongIsWonByTappingItsBeats) {
    corvalis_test::TempFolder folder("corvalis-song");
    const auto song = synthesizeSong(132, 45, 0.1, 0.02);
    test_support::writeWav((folder / "song.wav").string(), song.mono, song.rate);
    // The assets folder starts out empty, so the build list, menu and track read below were all
    // put there by the command.
    std::filesystem::create_directories(folder / "assets");
    // The output path is relative and lands under the folder given by --assets, where the build
    // list and track are read back.
    ASSERT_EQ(runCorvalis("make-level --from-audio '" + (folder / "song.wav").string() +
                              "' -o scenes/Mine.json --assets '" + (folder / "assets").string() + "'",
                          folder.path()),
              0)
        << readFile(folder / "err");
    const std::string out = readFile(folder / "out");
    EXPECT_NE(out.find("tracks/Mine.track.json"), std::string::npos) << out;
    EXPECT_NE(out.find("music/Mine.ogg"), std::string::npos) << out;
    const auto build = nlohmann::json::parse(readFile(folder / "assets/scenes/build.json"));
    // The new level is appended: the login scene must stay first in the list.
    EXPECT_EQ(build["scenes"].front(), "Login");
    EXPECT_EQ(build["scenes"].back(), "Mine");
    EXPECT_NE(out.find("scenes/Menu.json"), std::string::npos) << out;
    // No summary file is named here, so the summary goes to the standard output and the whole of
    // out can be parsed as JSON. Two frames are enough for the menu to be loaded and reported.
    ASSERT_EQ(runCorvalis("run Menu --frames 2 --summary-of LevelMenu --assets '" + (folder / "assets").string() +
                              "' --prefs '" + (folder / "prefs").string() + "'",
                          folder.path()),
              0)
        << readFile(folder / "err");
    const auto summary = nlohmann::json::parse(readFile(folder / "out"));
    std::vector<std::string> listed;
    for (const auto& level : summary["components"]["LevelMenu"][0]["fields"]["SetLevels"]) {
        listed.push_back(level["SceneName"]);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"Demo", "Showcase", "Mine", ""})) << "the closed entry stays last";

    const auto track = nlohmann::json::parse(readFile(folder / "assets/tracks/Mine.track.json"));
    std::ostringstream script;
    // The start page's tap launches the start base; the start tap comes once it has let the line go.
    script << "1 tap 640 360\n201 tap\n";
    double last = 0;
    // The track says which beats are turns, but the tap goes on the song's own beat. The level has
    // to forgive the small difference between the two, as it must for a player who follows the
    // music.
    for (const double t : turnSeconds(track)) {
        last = nearestBeat(song.beats, t);
        // Script times count from the beginning of the run, whereas beats count from the start tap
        // on frame 201. At 120 frames a second that tap comes at 1.675 s, so a beat at 2 s is
        // tapped at 3.675 s.
        script << last + 201.0 / 120 << "s tap\n";
    }
    // The unnamed stream closes at the end of this statement, so the script is completely written
    // before the command opens it.
    std::ofstream(folder / "taps.txt") << script.str();
    ASSERT_EQ(runCorvalis("run Mine --assets '" + (folder / "assets").string() + "' --input '" +
                              (folder / "taps.txt").string() + "' --seconds 52 --prefs '" +
                              (folder / "prefs").string() + "' --log '" + (folder / "log").string() + "'",
                          folder.path()),
              0)
        << readFile(folder / "err");
    const std::string log = readFile(folder / "log");
    // A failure shows the last 400 characters of the log. The size is unsigned, so a shorter log
    // has to start from 0 instead of subtracting.
    EXPECT_NE(log.find("won: 100 %"), std::string::npos) << log.substr(log.size() > 400 ? log.size() - 400 : 0);
}

} // namespace

namespace {

// What a player may hand the command by mistake: each gives a clear error naming the file, or
// a level that loads; never a crash or a hang.
TEST(SongLevel, SongsThatMakeNoLevelSayWhyAndWriteNothing) {
    corvalis_test::TempFolder folder("corvalis-song-hostile");
    std::filesystem::create_directories(folder / "assets");
    // Opening the stream and writing nothing is enough to create an empty file.
    std::ofstream(folder / "empty.ogg");
    std::ofstream(folder / "text.ogg") << "these are the words of a letter, not a song\n";
    // 44100 samples at 44100 Hz last exactly 1.0 s, the length the expected message quotes.
    test_support::writeWav((folder / "silence.wav").string(), std::vector<float>(44100, 0.0f), 44100);
    // Twenty minutes at 8000 samples a second make 9.6 million samples, a long input with no beat
    // in it, to show that the analysis comes to an end.
    std::vector<float> noise(static_cast<std::size_t>(20 * 60 * 8000));
    // The fixed seed keeps the noise the same from run to run.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
    for (float& s : noise) {
        s = sample(random);
    }
    test_support::writeWav((folder / "noise.wav").string(), noise, 8000);
    struct Case {
        const char* file;
        const char* cause; // nullptr: a valid level is fine too
    };
    // No missing.mp3 is written above, which is the point of its case. The noise comes last
    // because it alone may leave a Noise.json behind, and the other cases check that this file
    // does not exist.
    const Case cases[] = {{"empty.ogg", "cannot be used: not Ogg Vorbis, WAV, FLAC or MP3"},
                          {"text.ogg", "cannot be used: not Ogg Vorbis, WAV, FLAC or MP3"},
                          {"silence.wav", "lasts 1.0 s; a level needs a song of at least 20 s"},
                          {"missing.mp3", "cannot be used: it cannot be opened"},
                          {"noise.wav", nullptr}};
    for (const auto& c : cases) {
        const auto song = folder / c.file;
        const int status = runCorvalis("make-level --from-audio '" + song.string() + "' -o scenes/Noise.json --assets '" +
                                           (folder / "assets").string() + "'",
                                       folder.path());
        const std::string err = readFile(folder / "err");
        // A case with a cause must fail. The noise may do either, but if it is refused it has to
        // meet the same rules: status 1, an error naming the file, and no scene written.
        if (c.cause != nullptr || status != 0) {
            // Exactly 1 is asked for, not merely a value other than zero, so that a crash does not
            // pass for a refusal.
            EXPECT_EQ(status, 1) << c.file << ": " << err;
            EXPECT_NE(err.find(song.string() + ": "), std::string::npos) << c.file << ": " << err;
            if (c.cause != nullptr) {
                EXPECT_NE(err.find(c.cause), std::string::npos) << c.file << ": " << err;
            }
            EXPECT_FALSE(std::filesystem::exists(folder / "assets/scenes/Noise.json")) << c.file;
        } else {
            // A level that was made from noise must still pass the command's own validation.
            EXPECT_EQ(runCorvalis("validate '" + (folder / "assets/scenes/Noise.json").string() + "' --assets '" +
                                      (folder / "assets").string() + "'",
                                  folder.path()),
                      0)
                << readFile(folder / "out") << readFile(folder / "err");
        }
    }
}

} // namespace
