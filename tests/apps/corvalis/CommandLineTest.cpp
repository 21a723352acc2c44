/*
 * Runs the game's executable through a shell, as a player would, and judges it from outside by its
 * exit status, its two output streams and the log, summary and picture files it writes. The tests
 * share one path: they lay out scripts, scenes or clips in a temporary folder, call corvalis()
 * with the arguments, and compare the Result. Preferences go to that folder as well in the runs
 * that are expected to play. Each call overwrites the captured streams of the one before, so they
 * are read into the Result at once.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TempFolder.h"
#include "TestClip.h"
#include "platform/scene3d/Texture.h"

namespace {

namespace fs = std::filesystem;

// Read as binary, so the bytes arrive unchanged. A file that is not there gives an empty text,
// which then fails the comparison or the JSON parsing that follows.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Newlines at the end are skipped first: "a\nb\n\n" gives "b". A text without an inner newline is
// returned from its start, and one that is empty or holds nothing but newlines gives an empty
// string.
std::string lastLine(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) {
        return {};
    }
    const std::size_t begin = text.rfind('\n', end);
    return text.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1) + 1);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The status stays -1 for a program that did not exit normally, so it cannot be mistaken for one
// of the exit codes the tests expect.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the game's executable as a player would, with CORVALIS_ASSETS set to ASSETS_ENV (or
// unset when empty) whatever the caller's environment holds, and the variables of EXTRA_ENV.
class CommandLineTest : public testing::Test {
protected:
    // Arguments are put in single quotes, so they may hold spaces but no single quote. EXTRA_ENV
    // goes in unquoted, as NAME=value words for env.
    Result corvalis(const std::vector<std::string>& args, const std::string& assetsEnv = "",
                    const std::string& extraEnv = "") {
        // An inherited CORVALIS_ASSETS would change which scenes are found, so it is removed
        // explicitly when the test names no folder.
        std::string command = assetsEnv.empty() ? "env -u CORVALIS_ASSETS" : "env CORVALIS_ASSETS='" + assetsEnv + "'";
        command += " " + extraEnv + " '" + CORVALIS_EXE + "'";
        for (const auto& arg : args) {
            command += " '" + arg + "'";
        }
        command += " >'" + (folder_ / "out").string() + "' 2>'" + (folder_ / "err").string() + "'";
        // std::system returns a wait status, not the exit code; WEXITSTATUS has a meaning only
        // after WIFEXITED has said yes.
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(folder_ / "out"), readFile(folder_ / "err")};
    }
    static void copy(const fs::path& from, const fs::path& to) {
        fs::create_directories(to.parent_path());
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the program that reads it is started.
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    const std::string shipped_ = CORVALIS_ASSET_DIR;
    corvalis_test::TempFolder temp_{"corvalis-cli"};
    // Refers into temp_, so it has to be declared after it.
    const fs::path& folder_ = temp_.path();
};

TEST_F(CommandLineTest, EveryCommandPrintsItsUsageOnHelp) {
    const Result list = corvalis({"help"});
    ASSERT_EQ(list.status, 0);
    std::vector<std::string> names;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  ", 0) == 0) {
            // A command's line starts with two spaces and its name ends at the next one: for "
            // run  ..." the space is found at 5, and 5 - 2 = 3 characters give "run". Without a
            // further space the rest of the line is taken.
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    // The loop below checks whatever the list names, so it would pass on an empty list; these
    // known commands make sure that the list was read.
    for (const char* expected : {"run", "validate", "shot", "play", "make-level", "make-music"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected << "\n" << list.out;
    }
    for (const auto& name : names) {
        const Result help = corvalis({"help", name});
        EXPECT_EQ(help.status, 0) << name;
        // rfind with position 0 can match at the start alone, so this asks whether the text begins
        // with the usage line.
        EXPECT_EQ(help.out.rfind("usage: corvalis " + name, 0), 0u) << help.out;
        for (const char* flag : {"--help", "-h"}) {
            const Result own = corvalis({name, flag});
            EXPECT_EQ(own.status, 0) << name << " " << flag;
            EXPECT_EQ(own.out, help.out) << name << " " << flag;
        }
    }
    EXPECT_EQ(corvalis({"help", "help"}).out, list.out);
    const Result unknown = corvalis({"help", "jump"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(contains(unknown.err, "unknown command 'jump'")) << unknown.err;
}

// The log's last line says how the run ended, and --summary-line keeps only the line's state.
TEST_F(CommandLineTest, TheRunsLogEndsWithHowTheRunEnded) {
    // A tap on the start page launches the start base; the line takes its start tap once the
    // base has let it go, 1.5 s later.
    write(folder_ / "tap.txt", "1 tap 640 360\n201 tap\n");
    // At 120 frames a second 0 s is frame 1, and 1.6667 s is 200 frames later.
    write(folder_ / "tap-at-0s.txt", "0s tap 640 360\n1.6667s tap\n"); // frames 1 and 201 as well
    struct Case {
        std::vector<std::string> args;
        const char* ending; // how the log's last line begins
        const char* outcome;
    };
    // The two scripts start the line and then never turn it: after 4 seconds it is still running,
    // after 10 it has crashed. The last scene has no line at all, which the empty outcome stands
    // for.
    const Case cases[] = {
        {{"Demo", "--seconds", "1"}, "time ran out before the first tap", "waiting"},
        {{"Demo", "--input", path("tap.txt"), "--seconds", "4"}, "time ran out while running, at ", "running"},
        {{"Demo", "--input", path("tap-at-0s.txt"), "--seconds", "4"}, "time ran out while running, at ", "running"},
        {{"Demo", "--input", path("tap.txt"), "--seconds", "10"}, "crashed at ", "crashed"},
        {{"Demo", "--autoplay", "--seconds", "75"}, "won: 100 %, ", "won"},
        {{shipped_ + "/scenes/Example.json", "--frames", "5"}, "the scene has no line", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"run"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--prefs", path("prefs"), "--log", path("log"), "--summary", path("summary"),
                                 "--summary-line"});
        const Result result = corvalis(args);
        // How the line fared does not change the exit status: a crash in the game is still a run
        // that worked.
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string ending = lastLine(readFile(folder_ / "log"));
        EXPECT_EQ(ending.rfind(c.ending, 0), 0u) << ending;
        const auto summary = nlohmann::json::parse(readFile(folder_ / "summary"));
        EXPECT_EQ(summary.size(), 4u) << summary.dump(); // frames, time, scene, line
        if (*c.outcome) {
            EXPECT_EQ(summary["line"]["outcome"], c.outcome);
            // The summary must repeat the log's last line word for word.
            EXPECT_EQ(summary["line"]["ending"], ending);
        } else {
            EXPECT_TRUE(summary["line"].is_null());
        }
    }
}

// A script's taps (press and release within a frame) turn the line: one on every turning beat
// wins the demo, the same way every time.
TEST_F(CommandLineTest, ATapOnEveryTurnWinsTheDemoTheSameWayEveryTime) {
    const auto track = nlohmann::json::parse(readFile(shipped_ + "/tracks/Demo.track.json"));
    // The track gives its turns in beats, so they are converted to seconds: at 120 beats a minute,
    // for example, a beat lasts 0.5 s.
    const double secondsPerBeat = 60.0 / track["music"]["bpm"].get<double>();
    std::ostringstream script;
    // The start page's tap launches the base; the start tap (beat 0) comes once it has let the
    // line go, in frame 201.
    script << "1 tap 640 360\n201 tap\n";
    for (const auto& beat : track["turns"]) {
        // The turns count from the start tap, so 201 / 120 = 1.675 s is added. At 120 beats a
        // minute a turn on beat 4 would be tapped at 4 * 0.5 + 1.675 = 3.675 s.
        script << beat.get<double>() * secondsPerBeat + 201.0 / 120 << "s tap\n";
    }
    write(folder_ / "taps.txt", script.str());
    std::string logs[2], summaries[2];
    for (int run = 0; run < 2; ++run) {
        // Each run gets its own preferences, so the second does not start with what the first one
        // stored.
        const std::string prefs = path("prefs" + std::to_string(run));
        const Result result = corvalis({"run", "Demo", "--input", path("taps.txt"), "--seconds", "75", "--prefs", prefs,
                                        "--log", path("log"), "--summary", path("summary")});
        ASSERT_EQ(result.status, 0) << result.err;
        logs[run] = readFile(folder_ / "log");
        summaries[run] = readFile(folder_ / "summary");
    }
    EXPECT_EQ(lastLine(logs[0]).rfind("won: 100 %", 0), 0u) << lastLine(logs[0]);
    // The logs are compared whole, so a line that differs from run to run, such as one with the
    // time of day, would break this test.
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(summaries[0], summaries[1]);
}

// A script or a length that cannot be played stops the run before it starts: 1 for the
// script, 2 for an argument.
TEST_F(CommandLineTest, ABadScriptOrLengthIsRefusedWithWhatIsWrong) {
    // The first line is good and the second is not, so the message has to count lines and name the
    // second.
    write(folder_ / "letters.txt", "1 tap\n1 tap abc def\n");
    // Reads as a number but lies far beyond the limit of 86400 seconds, so the range check has to
    // catch it.
    write(folder_ / "forever.txt", "1e300s tap\n");
    fs::create_directories(folder_ / "folder.txt");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // The limit on frames is the one on seconds at 120 frames each: 86400 * 120 = 10368000. A
    // refused argument is also followed by the usage, a refused script is not expected to be.
    const Case cases[] = {
        {{"--input", path("letters.txt")}, 1, "corvalis run: input script '" + path("letters.txt") +
                                                  "', line 2 ('1 tap abc def'): expected a position 'X Y' in canvas "
                                                  "units, got 'abc'\n"},
        {{"--input", path("forever.txt")}, 1, "line 1 ('1e300s tap'): expected a time in seconds from 0 to 86400"},
        {{"--input", path("folder.txt")}, 1, "corvalis run: the input script '" + path("folder.txt") +
                                                 "' is a folder, not a file\n"},
        {{"--frames", "1e300"}, 2, "corvalis run: --frames needs a whole number from 0 to 10368000 (24 hours at 120 "
                                   "fps), got '1e300'\nusage: corvalis run "},
        {{"--seconds", "1e300"}, 2, "corvalis run: --seconds needs a number of seconds from 0 to 86400 (24 hours), "
                                    "got '1e300'\nusage: corvalis run "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"run", "Demo", "--prefs", path("prefs")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result result = corvalis(args);
        EXPECT_EQ(result.status, c.status) << c.args[1];
        EXPECT_TRUE(contains(result.err, c.message)) << result.err;
        // Nothing on the standard output shows that the run was refused before it had anything to
        // report.
        EXPECT_TRUE(result.out.empty()) << result.out;
    }
}

TEST_F(CommandLineTest, AnUnknownSceneListsTheScenesAndCaseIsForgivenWhenOnlyOneFits) {
    const Result unknown = corvalis({"run", "Nope", "--prefs", path("prefs")});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(contains(unknown.err, "no scene named 'Nope' in the asset folders; the scenes there: Account, Challenge, ChallengeLevel1, Demo, Example"))
        << unknown.err;
    // Only the case differs from 'Demo', so the run goes on with that scene. The remark about it
    // goes to the error stream, which leaves the standard output as pure JSON for the summary
    // parsed below.
    const Result forgiven = corvalis({"run", "demo", "--frames", "1", "--prefs", path("prefs"), "--summary-line"});
    EXPECT_EQ(forgiven.status, 0) << forgiven.err;
    EXPECT_TRUE(contains(forgiven.err, "no scene named 'demo': playing 'Demo'")) << forgiven.err;
    EXPECT_EQ(nlohmann::json::parse(forgiven.out)["line"]["outcome"], "waiting");

    // The type's name must match in case as well; unlike a scene's name it is refused, with a
    // suggestion.
    const Result badType = corvalis({"run", "Demo", "--summary-of", "mainline"});
    EXPECT_EQ(badType.status, 2);
    EXPECT_TRUE(contains(badType.err, "no component type 'mainline' (did you mean 'MainLine'?)")) << badType.err;
}

// An own folder (--assets, else CORVALIS_ASSETS) is searched first; a level outside the build
// list is warned about, since Escape restarts by build index.
TEST_F(CommandLineTest, AnOwnAssetFolderComesFirstAndItsLevelsAreWarnedAbout) {
    const fs::path own = folder_ / "own";
    const fs::path other = folder_ / "other";
    // The same name stands for two different scenes: the copy of Demo in OWN has a line, the copy
    // of Example in OTHER has none. Whether the summary's line is null thus tells which folder the
    // level came from.
    copy(shipped_ + "/scenes/Demo.json", own / "scenes/MyLevel.json");
    // Lies outside the scenes folder, so it can be opened by its path but not found by its name.
    copy(shipped_ + "/scenes/Demo.json", own / "loose/Loose.json");
    copy(shipped_ + "/scenes/Example.json", other / "scenes/MyLevel.json");
    const std::vector<std::string> quiet{"--frames", "1", "--prefs", path("prefs"), "--summary-line"};
    // ARGS is taken by value, so the additions stay inside the call. No --summary is given, so the
    // summary comes on the standard output, where the checks parse it.
    auto run = [&](std::vector<std::string> args, const std::string& assetsEnv = "") {
        args.insert(args.begin(), "run");
        args.insert(args.end(), quiet.begin(), quiet.end());
        return corvalis(args, assetsEnv);
    };

    // Both folders hold a MyLevel here, and --assets has to win over the environment.
    const Result chosen = run({"MyLevel", "--assets", own.string()}, other.string());
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_FALSE(nlohmann::json::parse(chosen.out)["line"].is_null()) << "the --assets copy is the level";
    EXPECT_TRUE(contains(chosen.err, "warning: the level 'MyLevel' is not in the build list, so Escape will not "
                                     "restart it: add \"MyLevel\" to " + shipped_ + "/scenes/build.json\n"))
        << chosen.err;

    const Result fromEnvironment = run({"MyLevel"}, other.string());
    ASSERT_EQ(fromEnvironment.status, 0) << fromEnvironment.err;
    EXPECT_TRUE(nlohmann::json::parse(fromEnvironment.out)["line"].is_null()) << "the CORVALIS_ASSETS copy has none";
    EXPECT_FALSE(contains(fromEnvironment.err, "warning:")) << "only levels are warned about";

    const Result loose = run({(own / "loose/Loose.json").string()});
    EXPECT_TRUE(contains(loose.err, "warning: the level 'Loose' is neither in the build list nor in an asset folder, "
                                    "so Escape and retry will not restart it"))
        << loose.err;

    const Result listed = run({"Demo"});
    EXPECT_FALSE(contains(listed.err, "warning:")) << listed.err;

    // A wrong folder in the environment is only reported and the run goes on; the loop below shows
    // that a wrong --assets stops a command with status 2.
    const Result missingEnvironment = run({"Demo"}, (folder_ / "none").string());
    EXPECT_EQ(missingEnvironment.status, 0);
    EXPECT_TRUE(contains(missingEnvironment.err, "CORVALIS_ASSETS names no folder")) << missingEnvironment.err;

    for (const char* command : {"run", "validate", "shot"}) {
        const Result missing = corvalis({command, "--assets", (folder_ / "none").string(), "Demo"});
        EXPECT_EQ(missing.status, 2) << command;
        EXPECT_TRUE(contains(missing.err, "--assets: '" + (folder_ / "none").string() + "' is not a folder"))
            << missing.err;
    }
}

TEST_F(CommandLineTest, ValidateSendsTracksToMakeLevelAndFindsOwnTemplates) {
    const std::string track = shipped_ + "/tracks/Demo.track.json";
    const std::string advice = ": a track description, not a scene: make the level's scene from it with 'corvalis "
                               "make-level ";
    const Result named = corvalis({"validate", track});
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.out, track + advice + track + " -o assets/scenes/Demo.json', then validate that\n");

    // The new name no longer ends in .track.json. The advice still says Demo.json, so the level's
    // name is taken from the track's content and not from its file name.
    copy(track, folder_ / "renamed.json"); // known by its keys
    const Result shaped = corvalis({"validate", path("renamed.json")});
    EXPECT_EQ(shaped.status, 1);
    EXPECT_EQ(shaped.out, path("renamed.json") + advice + path("renamed.json") +
                              " -o assets/scenes/Demo.json', then validate that\n");

    const fs::path own = folder_ / "own";
    // The scene depends on a template that exists in OWN alone, so it is valid or not depending on
    // whether that folder is searched.
    write(own / "templates/OwnBox.json", R"({"name": "OwnBox", "components": [{"type": "BoxCollider"}]})");
    write(own / "scenes/UsesOwn.json", R"({"objects": [{"template": "templates/OwnBox.json"}]})");
    const std::string scene = (own / "scenes/UsesOwn.json").string();
    // Lying beside the template is not enough: the scene's own folder is not searched unless
    // --assets or CORVALIS_ASSETS names it.
    const Result alone = corvalis({"validate", scene});
    EXPECT_EQ(alone.status, 1);
    EXPECT_TRUE(contains(alone.out, "templates/OwnBox.json: template file not found")) << alone.out;
    const Result withFolder = corvalis({"validate", "--assets", own.string(), scene});
    EXPECT_EQ(withFolder.status, 0) << withFolder.out;
    EXPECT_EQ(withFolder.out, scene + ": ok\n");
    EXPECT_EQ(corvalis({"validate", scene}, own.string()).status, 0);

    const Result nothing = corvalis({"validate"});
    EXPECT_EQ(nothing.status, 2);
    EXPECT_TRUE(contains(nothing.err, "no file given")) << nothing.err;
}

// A RIFF WAVE file of 16-bit PCM: CHANNELS channels at RATE Hz, FRAMES frames of a quiet ramp.
std::string wav(int channels, std::uint32_t rate, std::uint32_t frames) {
    std::string bytes;
    // Writes the low byte first, as RIFF files need: put(48000, 4) appends 80 BB 00 00 in
    // hexadecimal.
    auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    // A sample takes two bytes, so 100 frames of 3 channels make 600 bytes. Zero frames leave a
    // file with a complete header and no sound.
    const std::uint32_t dataSize = frames * static_cast<std::uint32_t>(channels) * 2;
    bytes += "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 4 for "WAVE", 24 for the format
    // chunk and 8 for the head of the data chunk make 36.
    put(36 + dataSize, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    // Format 1 is uncompressed PCM.
    put(1, 2);
    put(static_cast<std::uint32_t>(channels), 2);
    put(rate, 4);
    // Bytes per second, 96000 for one channel at 48000 Hz; the next field is the bytes per frame.
    put(rate * static_cast<std::uint32_t>(channels) * 2, 4);
    put(static_cast<std::uint32_t>(channels) * 2, 2);
    put(16, 2);
    bytes += "data";
    put(dataSize, 4);
    for (std::uint32_t i = 0; i < frames * static_cast<std::uint32_t>(channels); ++i) {
        // The values stay from 0 to 63 out of a possible 32767, which keeps the ramp quiet.
        put(i % 64, 2);
    }
    return bytes;
}

// A clip that would play as silence is a problem at the field naming it, with the loader's
// reason; each file is decoded once. The run still plays, in silence, and logs why.
TEST_F(CommandLineTest, ValidateFindsClipsThatCannotBeDecoded) {
    const fs::path own = folder_ / "own";
    struct Case {
        const char* object;
        std::string bytes;
        const char* reason; // empty: the clip is sound
    };
    // Each case fails at a later point than the one before: no known format, a known start with
    // nothing readable after it, a container without chunks, and a whole file with too many
    // channels. NoData gives its length of 12 because its zero bytes would otherwise end the
    // string. All files are named .wav, so the reasons must come from the content.
    const Case cases[] = {
        {"Noise", "these are not the bytes of a sound", "not Ogg Vorbis, WAV, FLAC or MP3"},
        {"BrokenOgg", std::string("OggS") + std::string(64, '\x7f'), "not a readable Ogg Vorbis stream"},
        {"NoData", std::string("RIFF\x04\0\0\0WAVE", 12), "WAVE file without format or data"},
        {"ThreeChannels", wav(3, 48000, 100), "3 channels (1 or 2 are supported)"},
        {"Sound", wav(1, 48000, 480), ""},
    };
    nlohmann::json objects = nlohmann::json::array();
    for (const auto& c : cases) {
        write(own / "music" / (std::string(c.object) + ".wav"), c.bytes);
        objects.push_back({{"name", c.object},
                           {"components", {{{"type", "AudioSource"},
                                            {"fields", {{"clip", "music/" + std::string(c.object) + ".wav"}}}}}}});
    }
    // A sound file of no frames plays as silence too.
    write(own / "music/Empty.wav", wav(1, 48000, 0));
    objects.push_back({{"name", "Empty"},
                       {"components", {{{"type", "AudioSource"}, {"fields", {{"clip", "music/Empty.wav"}}}}}}});
    // The same bad file named again, deeper down, and from a template.
    objects.push_back({{"name", "Parent"},
                       {"children", {{{"name", "Echo"},
                                      {"components", {{{"type", "AudioSource"},
                                                       {"fields", {{"clip", "music/Noise.wav"}}}}}}}}}});
    write(own / "templates/Sounding.json", nlohmann::json({{"name", "Sounding"},
                                                           {"components", {{{"type", "AudioSource"},
                                                                            {"fields", {{"clip", "music/Noise.wav"}}}}}}})
                                              .dump());
    objects.push_back({{"template", "templates/Sounding.json"}});
    // Written after the last object has been added, so the scene holds all of them.
    write(own / "scenes/Sounds.json", nlohmann::json({{"objects", objects}}).dump());
    const std::string scene = (own / "scenes/Sounds.json").string();

    const Result validated = corvalis({"validate", "--assets", own.string(), scene});
    EXPECT_EQ(validated.status, 1);
    // Builds the start of the expected line, up to the reason. The file is the one that holds the
    // field, so for a template it is the template's path and not the scene's.
    auto problem = [&](const std::string& file, const std::string& object, const std::string& clip) {
        return file + ": object '" + object + "': component 'AudioSource': field 'clip': the clip '" +
               (own / "music" / clip).string() + "' plays as silence: ";
    };
    for (const auto& c : cases) {
        const std::string expected = problem(scene, c.object, std::string(c.object) + ".wav");
        if (*c.reason) {
            EXPECT_TRUE(contains(validated.out, expected + c.reason)) << expected << "\n" << validated.out;
        } else {
            // The quotes matter: they keep the object 'Sound' apart from 'Sounding', which does
            // appear in the output.
            EXPECT_FALSE(contains(validated.out, "'" + std::string(c.object) + "'")) << validated.out;
        }
    }
    EXPECT_TRUE(contains(validated.out, problem(scene, "Empty", "Empty.wav") + "it holds no sound")) << validated.out;
    // An object further down is named by its path from the top, parent first.
    EXPECT_TRUE(contains(validated.out, problem(scene, "Parent/Echo", "Noise.wav"))) << validated.out;
    EXPECT_TRUE(contains(validated.out, problem("templates/Sounding.json", "Sounding", "Noise.wav"))) << validated.out;
    const std::string decoded = "cannot decode '" + (own / "music/Noise.wav").string() + "'";
    // The first and the last place found are the same only if the message does not come twice,
    // although three fields name this file.
    EXPECT_EQ(validated.err.find(decoded), validated.err.rfind(decoded)) << "decoded once\n" << validated.err;

    const Result ran = corvalis({"run", scene, "--assets", own.string(), "--frames", "2", "--prefs", path("prefs"),
                                 "--summary-line"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(contains(ran.err, decoded + ": not Ogg Vorbis, WAV, FLAC or MP3; it plays as silence")) << ran.err;

    // A shipped scene passes, so the clip check raises no false alarm on it.
    const Result shipped = corvalis({"validate", shipped_ + "/scenes/Demo.json"});
    EXPECT_EQ(shipped.status, 0) << shipped.out;
}

TEST_F(CommandLineTest, ShotFindsLevelsInTheOwnFolderAndLogsTheEnding) {
    copy(shipped_ + "/scenes/Demo.json", folder_ / "own/scenes/MyLevel.json");
    // Mesa's driver unloads before the leak check and leaves unnamed reports that cannot be
    // suppressed from here (the test executables pin it; the game does not).
    const Result shot = corvalis({"shot", "MyLevel", "--assets", path("own"), "--frames", "2", "--size", "64x36",
                                  "--prefs", path("prefs"), "--log", path("log"), "-o", path("shot.png")},
                                 "", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1");
    ASSERT_EQ(shot.status, 0) << shot.err;
    EXPECT_GT(fs::file_size(folder_ / "shot.png"), 0u);
    // The script-free run of two frames has no tap, so the log must end like that of a waiting
    // run.
    EXPECT_EQ(lastLine(readFile(folder_ / "log")), "time ran out before the first tap");
}

TEST_F(CommandLineTest, ShotShowsAVideoDecodedFromItsMedia) {
    const fs::path own = folder_ / "own";
    std::string error;
    // Thirty frames at 30 a second make a clip of one second, so the half second shown below falls
    // in its middle.
    const corvalis_test::ClipSpec spec{.width = 64, .height = 48, .frameRate = 30, .frameCount = 30};
    ASSERT_FALSE(corvalis_test::writeTestClipAsset(own, "wall", spec, error).empty()) << error;
    // The background is plain black, so the colours checked below have to come from the video. The
    // camera is given an id because the playback names its target by it.
    write(own / "scenes/VideoWall.json", R"({"name": "VideoWall", "objects": [
      {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "components": [
        {"type": "Camera", "fields": {"clearFlags": "SolidColor", "backgroundColor": "#000000"}}]},
      {"name": "Wall", "components": [{"type": "VideoPlayback", "fields": {"clip": "videos/wall.json",
        "renderMode": "CameraFarPlane", "targetCamera": {"ref": "cam"}}}]}]})");
    // 31 frames at 60 a second: the first shows frame 0, thirty more are half a second.
    const Result shot = corvalis({"shot", "VideoWall", "--assets", own.string(), "--frames", "31", "--fps", "60",
                                  "--size", "64x48", "--prefs", path("prefs"), "-o", path("shot.png")},
                                 "", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1");
    ASSERT_EQ(shot.status, 0) << shot.err;
    const auto image = platform::loadPngTexture(folder_ / "shot.png", error);
    ASSERT_TRUE(image) << error;
    // Pixels lie row by row with four bytes each: (48, 36) in a picture 64 wide starts at (36 * 64
    // + 48) * 4 = 9408.
    const auto at = [&](int x, int y) { return image->pixels().data() + (y * image->width() + x) * 4; };
    // The last frame drawn is at 30 / 60 = 0.5 s, and 0.5 s at 30 clip frames a second is frame
    // 15.
    const corvalis_test::Rgb fill = corvalis_test::clipColour(15);
    // The point lies in the bottom-right quarter, away from the white one. A margin of 16 is
    // allowed because colours do not come through video coding exactly.
    EXPECT_NEAR(at(48, 36)[0], fill.r, 16);
    EXPECT_NEAR(at(48, 36)[1], fill.g, 16);
    EXPECT_NEAR(at(48, 36)[2], fill.b, 16);
    EXPECT_GT(at(8, 6)[0], 235) << "the top-left quarter is white, the right way up";
    EXPECT_GT(at(8, 6)[2], 235);
}

} // namespace
