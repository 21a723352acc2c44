/*
 * Tests playing a scene without a window: reading input scripts and command-line arguments,
 * finding a scene by name, running it and reporting how it ended. The run tests write a script
 * into a temporary folder, start a fixture scene through runHeadless, then read back the exit
 * status, the log and the JSON summary. Counter ties the two ends together: it sits in several
 * fixture scenes, counts what the script did, and shows up in the summary because summaryOf names
 * it. Preferences, asset roots and the log's stderr switch are shared by the whole process, so
 * tests that change them also carry the code that sets them back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AssetRoots.h"
#include "HeadlessRunner.h"
#include "InputScript.h"
#include "RunEnding.h"
#include "SceneCatalog.h"
#include "TempFolder.h"
#include "main/MainLine.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/Preferences.h"

namespace {

// Counts taps and frames, logs a line every EVERY frames and records its taps.
class Counter : public platform::Component {
public:
    // Must not be 0, because onUpdate takes the frame count modulo this value.
    int Every = 10;
    // Counts frames with a tap, so two taps within one frame would add 1.
    int Taps = 0;
    int Frames = 0;
    // Raised through Click() alone; a tap that hits no button changes Taps and leaves this as it
    // is.
    int Clicks = 0;

    void Click() { ++Clicks; }

    // The frame and its tap are counted before the log line is built, so a line for frame 120
    // already includes a tap made in frame 120.
    void onUpdate() override {
        ++Frames;
        if (input().tapped()) {
            ++Taps;
            // Gives the run a preference to save and to list in its summary. Without a tap nothing
            // is stored here, so tests that look at preferences need at least one tap in their
            // script.
            platform::Preferences::store().setInt("RunnerTaps", Taps);
        }
        if (Frames % Every == 0) {
            platform::Log::write("frame " + std::to_string(Frames) + " taps " + std::to_string(Taps));
        }
    }
    // The names given here are the keys under "fields" in the summary, which the tests look up as
    // text. Renaming one means changing those lookups too.
    static void describe(platform::Describer<Counter>& d) {
        d.field("Every", &Counter::Every)
            .field("Taps", &Counter::Taps)
            .field("Frames", &Counter::Frames)
            .field("Clicks", &Counter::Clicks)
            .method("Click", &Counter::Click);
    }
};

// Registers Counter while the program's globals are set up, before a test loads a scene. The text
// is the type name that summaryOf and the summary's "components" use, and it differs from the
// class name.
const platform::RegisterComponent<Counter> registration{"RunnerTestCounter"};

// A file that cannot be opened gives an empty string, not an error. Where the result goes to the
// JSON parser, a missing summary therefore shows up as a parse exception.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TEST(InputScriptTest, FramesTimesAndHeldPointer) {
    corvalis_app::InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("# taps\n2 tap\n0.025s space\n4 press 10 20\n6 release\n", error)) << error;
    // At 120 frames per second 0.025 s is exactly 3 steps, which is why the space line belongs to
    // frame 3.
    const double step = 1.0 / 120.0;
    // Passes the time at which the frame ends, frame * step: frame 3 gives 3/120 = 0.025 s. The
    // checks below ask for the frames in rising order, as a running game would.
    auto at = [&](std::uint64_t frame) { return script.frameInput(frame, frame * step, step); };
    EXPECT_FALSE(at(1).pointerPressed);
    // A tap is a press and a release in the same frame, so it does not leave the pointer held.
    auto second = at(2);
    EXPECT_TRUE(second.pointerPressed && second.pointerReleased && !second.pointerHeld);
    EXPECT_TRUE(at(3).keysPressed.test(static_cast<int>(platform::Key::Space))); // 0.025 s ends frame 3
    auto press = at(4);
    EXPECT_TRUE(press.pointerPressed && press.pointerHeld && press.pointerHasPosition);
    EXPECT_EQ(press.pointerX, 10);
    // No line names frame 5: the press of frame 4 carries over as held until the release of frame
    // 6, without reporting a second press.
    auto held = at(5);
    EXPECT_TRUE(held.pointerHeld && !held.pointerPressed);
    auto release = at(6);
    EXPECT_TRUE(release.pointerReleased && !release.pointerHeld);
}

// A time of 0 s is reached by the end of the first frame, like every time up to that end.
TEST(InputScriptTest, ATimeLandsOnTheFirstFrameWhoseEndReachesIt) {
    // One step is about 0.00833 s. So 0.008 s still falls within frame 1 while 0.00834 s needs
    // frame 2, and 1.001 s is 120.12 steps, which needs frame 121.
    const double step = 1.0 / 120.0;
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"0s tap", 1}, {"0.008s tap", 1}, {"0.00834s tap", 2}, {"1s tap", 120}, {"1.001s tap", 121},
    };
    for (const auto& [line, expectedFrame] : cases) {
        corvalis_app::InputScript script;
        std::string error;
        ASSERT_TRUE(script.parse(line, error)) << error;
        std::vector<std::uint64_t> tapped;
        // Runs past 121, the latest frame expected, so that a tap that comes late or comes twice
        // is also collected.
        for (std::uint64_t frame = 1; frame <= 130; ++frame) {
            if (script.frameInput(frame, frame * step, step).pointerPressed) {
                tapped.push_back(frame);
            }
        }
        // Comparing the whole list checks both the frame and that the tap happened exactly once.
        EXPECT_EQ(tapped, std::vector<std::uint64_t>{expectedFrame}) << line;
    }
}

// A comment may follow a command with or without a space before the '#', and a carriage return at
// the end of a line is no part of the command.
TEST(InputScriptTest, CommentsAndBlankLinesAreSkipped) {
    corvalis_app::InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("# taps\n\n  \t\n240 press   # down...\r\n300 release#...up\n310 tap 640 360 # there\n",
                             error))
        << error;
    EXPECT_TRUE(script.frameInput(240, 2, 1.0 / 120).pointerPressed);
    EXPECT_TRUE(script.frameInput(300, 2.5, 1.0 / 120).pointerReleased);
    // 310/120 is nearer 2.583 than 2.6. The rounded time does no harm, because this line is placed
    // by its frame number.
    const auto tap = script.frameInput(310, 2.6, 1.0 / 120);
    EXPECT_TRUE(tap.pointerHasPosition && tap.pointerX == 640 && tap.pointerY == 360);
}

TEST(InputScriptTest, BadLinesNameTheLineAndItsText) {
    // Long enough to be shortened in the message. The quoted line is cut at 80 characters, the 6
    // of "1 tap " plus 74 of the x's, and the quoted word is cut at 80 x's; each then gets "...".
    const std::string longWord(200, 'x');
    // Pairs a script with a piece of its expected message. The highest frame number, 864000000, is
    // 24 hours (86400 s) at 10000 frames per second, the highest rate a run accepts. A position of
    // 1e39 is refused as well; it is beyond the range of a float.
    const std::pair<std::string, std::string> cases[] = {
        {"1 tap\nsoon tap", "line 2 ('soon tap'): expected a frame number from 1 to 864000000 or a time like 1.5s, "
                            "got 'soon'"},
        {"0 tap", "line 1 ('0 tap'): expected a frame number from 1 to 864000000"},
        {"-1 tap", "line 1 ('-1 tap'): expected a frame number"},
        {"1.5 tap", "line 1 ('1.5 tap'): expected a frame number"},
        {"864000001 tap", "line 1 ('864000001 tap'): expected a frame number"},
        {"99999999999999999999999 tap", "expected a frame number"},
        {"1e300s tap", "line 1 ('1e300s tap'): expected a time in seconds from 0 to 86400 (24 hours), like 1.5s, "
                       "got '1e300s'"},
        {"86400.5s tap", "expected a time in seconds from 0 to 86400"},
        {"-1s tap", "expected a time in seconds"},
        {"nans tap", "expected a time in seconds"},
        {"infs tap", "expected a time in seconds"},
        {"0x10s tap", "expected a time in seconds"},
        {"s tap", "expected a time in seconds"},
        {"1 jump", "line 1 ('1 jump'): expected tap, press, release, space, escape, lalt, ralt, click or type, got 'jump'"},
        {"\n\n3", "line 3 ('3'): expected tap, press, release, space, escape, lalt, ralt, click or type after the time"},
        {"1 click", "line 1 ('1 click'): click needs the path of a UI element, like Canvas/Home/Play"},
        {"1 click Canvas/Play 3", "line 1 ('1 click Canvas/Play 3'): unexpected '3' after the path"},
        {"1 type # a comment", "line 1 ('1 type # a comment'): type needs the path of a text input and the text"},
        {"1 tap abc def", "line 1 ('1 tap abc def'): expected a position 'X Y' in canvas units, got 'abc'"},
        {"1 tap nan 5", "line 1 ('1 tap nan 5'): expected a position 'X Y' in canvas units, got 'nan'"},
        {"1 tap 5 inf", "got 'inf'"},
        {"1 tap 5 1e39", "got '1e39'"},
        {"1 tap 5", "line 1 ('1 tap 5'): a position needs both x and y"},
        {"1 tap 1 2 3", "line 1 ('1 tap 1 2 3'): unexpected '3'"},
        {"1 tap " + longWord, "line 1 ('1 tap " + std::string(74, 'x') + "...'): expected a position 'X Y' in canvas "
                              "units, got '" + std::string(80, 'x') + "...'"},
    };
    for (const auto& [text, expected] : cases) {
        corvalis_app::InputScript script;
        std::string error;
        EXPECT_FALSE(script.parse(text, error)) << text;
        // Looks for the text anywhere in the message, which lets rows leave out the part that
        // names the line.
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

TEST(InputScriptTest, AFileIsNamedInItsProblemsAndAFolderIsNoScript) {
    corvalis_test::TempFolder folder("corvalis-runner");
    std::ofstream(folder / "bad.txt") << "1 tap\n2 tap abc def\n";
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {folder / "bad.txt", "input script '" + (folder / "bad.txt").string() + "', line 2 ('2 tap abc def'): "},
        {folder.path(), "the input script '" + folder.path().string() + "' is a folder, not a file"},
        {folder / "none.txt", "cannot open the input script '" + (folder / "none.txt").string() + "'"},
    };
    for (const auto& [path, expected] : cases) {
        corvalis_app::InputScript script;
        std::string error;
        EXPECT_FALSE(script.parseFile(path.string(), error)) << path;
        // Position 0 means the message must begin with the expected text, not merely contain it.
        EXPECT_EQ(error.find(expected), 0u) << error;
    }
}

// The log and the summary must match byte for byte between runs, so a clock time or a run's own
// folder written into either of them would break this test.
TEST(RunnerTest, TwoRunsWithTheSameInputAreIdentical) {
    corvalis_test::TempFolder folder("corvalis-runner");
    const auto& dir = folder.path();
    {
        // The inner block closes the stream, which puts the text on disk before the first run
        // reads it.
        std::ofstream input(dir / "input.txt");
        input << "10 tap\n0.5s space\n100 press\n110 release\n";
    }
    std::string outputs[2][2];
    for (int run = 0; run < 2; ++run) {
        // Separate preference folders keep the RunnerTaps saved by the first run from reaching the
        // second.
        auto runDir = dir / std::to_string(run);
        corvalis_app::RunOptions options;
        options.scene = std::string(RUNNER_FIXTURES) + "/Counter.json";
        options.frames = 120;
        options.inputFile = (dir / "input.txt").string();
        options.prefsDir = (runDir / "prefs").string();
        options.logFile = (runDir / "log.txt").string();
        options.summaryFile = (runDir / "summary.json").string();
        options.summaryOf = {"RunnerTestCounter"};
        // The folder for the log and the summary has to exist before the run starts.
        std::filesystem::create_directories(runDir);
        platform::Log::setStderrEnabled(false);
        ASSERT_EQ(corvalis_app::runHeadless(options), 0);
        platform::Log::setStderrEnabled(true);
        outputs[run][0] = readFile(options.logFile);
        outputs[run][1] = readFile(options.summaryFile);
    }
    EXPECT_EQ(outputs[0][0], outputs[1][0]);
    EXPECT_EQ(outputs[0][1], outputs[1][1]);
    // The script acts on frames 10, 60 (0.5 s at 120 per second), 100 and 110. That makes three
    // taps, as the press and its release count as one.
    EXPECT_NE(outputs[0][0].find("frame 120 taps 3"), std::string::npos) << outputs[0][0];
    auto summary = nlohmann::json::parse(outputs[0][1]);
    EXPECT_EQ(summary["frames"], 120);
    EXPECT_EQ(summary["components"]["RunnerTestCounter"][0]["fields"]["Taps"], 3);
    EXPECT_EQ(summary["preferences"]["RunnerTaps"]["value"], 3);
    EXPECT_EQ(summary["preferences"]["RunnerTaps"]["type"], "int");
}

// Failing to save preferences turns the exit status into 1, but the summary is still written and
// says what went wrong.
TEST(RunnerTest, ARecordThatCouldNotBeSavedFailsTheRun) {
    corvalis_test::TempFolder folder("corvalis-runner");
    std::ofstream(folder / "input.txt") << "10 tap\n";
    // An ordinary file stands where the preferences folder should be, so saving fails. Its content
    // is compared at the end to show that the run did not overwrite it.
    std::ofstream(folder / "not-a-folder") << "x";
    corvalis_app::RunOptions options;
    options.scene = std::string(RUNNER_FIXTURES) + "/Counter.json";
    // Leaves room for the tap on frame 10, which makes Counter set the preference that then cannot
    // be saved.
    options.frames = 20;
    options.inputFile = (folder / "input.txt").string();
    options.prefsDir = (folder / "not-a-folder").string();
    options.summaryFile = (folder / "summary.json").string();
    options.summaryOf = {"RunnerTestCounter"};
    platform::Log::setStderrEnabled(false);
    EXPECT_EQ(corvalis_app::runHeadless(options), 1);
    platform::Log::setStderrEnabled(true);
    auto summary = nlohmann::json::parse(readFile(folder / "summary.json"));
    EXPECT_TRUE(summary.contains("preferencesNotSaved")) << summary.dump(2);
    EXPECT_EQ(readFile(folder / "not-a-folder"), "x");
}

TEST(RunnerTest, ATapOnAButtonClicksIt) {
    corvalis_test::TempFolder folder("corvalis-runner");
    std::ofstream(folder / "input.txt") << "5 tap 640 360\n6 tap 20 20\n7 tap 735 405\n";
    corvalis_app::RunOptions options;
    options.scene = std::string(RUNNER_FIXTURES) + "/Button.json";
    options.frames = 10;
    options.inputFile = (folder / "input.txt").string();
    options.prefsDir = (folder / "prefs").string();
    options.summaryFile = (folder / "summary.json").string();
    options.summaryOf = {"RunnerTestCounter"};
    ASSERT_EQ(corvalis_app::runHeadless(options), 0);
    auto summary = nlohmann::json::parse(readFile(folder / "summary.json"));
    // The centre and the button's inner corner click; the far corner of the screen does not.
    EXPECT_EQ(summary["components"]["RunnerTestCounter"][0]["fields"]["Clicks"], 2);
    // All three taps reach Counter's own input check, whether or not a button lies under them.
    EXPECT_EQ(summary["components"]["RunnerTestCounter"][0]["fields"]["Taps"], 3);
}

// The script gives a path instead of a position, and the click lands on the element found there. A
// path that leads nowhere loses that one click with a log line, and the run still ends with 0.
TEST(RunnerTest, AClickFindsItsElementByPathWhereverTheLayoutPutsIt) {
    corvalis_test::TempFolder folder("corvalis-runner");
    std::ofstream(folder / "input.txt") << "3 click Canvas/Panel/Corner\n4 click Canvas/Panel/Gone\n5 click Canvas/Panel/Corner\n";
    corvalis_app::RunOptions options;
    options.scene = std::string(RUNNER_FIXTURES) + "/Corner.json";
    options.frames = 8;
    options.inputFile = (folder / "input.txt").string();
    options.prefsDir = (folder / "prefs").string();
    options.logFile = (folder / "run.log").string();
    options.summaryFile = (folder / "summary.json").string();
    options.summaryOf = {"RunnerTestCounter"};
    ASSERT_EQ(corvalis_app::runHeadless(options), 0);
    auto summary = nlohmann::json::parse(readFile(folder / "summary.json"));
    EXPECT_EQ(summary["components"]["RunnerTestCounter"][0]["fields"]["Clicks"], 2);
    // The dropped click on frame 4 does not count as a tap either.
    EXPECT_EQ(summary["components"]["RunnerTestCounter"][0]["fields"]["Taps"], 2);
    EXPECT_NE(readFile(folder / "run.log").find("input: frame 4: no UI element at Canvas/Panel/Gone, the click is dropped"),
              std::string::npos);
}

// Unlike the other commands, type keeps a '#' inside its text, and the extra space between path
// and text is skipped. The log may name the path but not the text, even when the typing is
// dropped.
TEST(RunnerTest, TypedTextFillsTheTextInputAtItsPathAndNeverReachesTheLog) {
    corvalis_test::TempFolder folder("corvalis-runner");
    std::ofstream(folder / "input.txt") << "2 type Canvas/Form/Email ann@example.com\n"
                                           "1s type Canvas/Form/Password  pass word # kept\n"
                                           "4 type Canvas/Form/Gone hidden-text\n";
    corvalis_app::RunOptions options;
    options.scene = std::string(RUNNER_FIXTURES) + "/Form.json";
    // The second line falls on frame 120 (1 s), so the run must go on beyond that.
    options.frames = 200;
    options.inputFile = (folder / "input.txt").string();
    options.prefsDir = (folder / "prefs").string();
    options.logFile = (folder / "run.log").string();
    options.summaryFile = (folder / "summary.json").string();
    options.summaryOf = {"RunnerTestCounter", "InputField"};
    ASSERT_EQ(corvalis_app::runHeadless(options), 0);
    auto summary = nlohmann::json::parse(readFile(folder / "summary.json"));
    const auto& fields = summary["components"]["InputField"];
    // Stops the test here if the count is wrong, since the next lines index both entries.
    ASSERT_EQ(fields.size(), 2u) << summary.dump(2);
    EXPECT_EQ(fields[0]["fields"]["text"], "ann@example.com");
    EXPECT_EQ(fields[1]["fields"]["text"], "pass word # kept");
    // Each typing ends its edit, as when a player leaves the field.
    EXPECT_EQ(summary["components"]["RunnerTestCounter"][0]["fields"]["Clicks"], 2);
    const std::string log = readFile(folder / "run.log");
    EXPECT_NE(log.find("input: frame 4: no text input at Canvas/Form/Gone, the text is dropped"), std::string::npos);
    for (const char* typed : {"ann@example.com", "pass word", "hidden-text"}) {
        EXPECT_EQ(log.find(typed), std::string::npos) << typed;
    }
}

TEST(RunnerTest, AutoplayLaunchesAStartBaseFromTheStartPageThenStartsTheRun) {
    corvalis_test::TempFolder folder("corvalis-runner");
    // Plays the scene from its beginning on each call and overwrites the same summary file. The
    // lambda returns by value, so the "components" part is copied out before the parsed document
    // goes away.
    const auto summaryAfter = [&](double seconds) {
        corvalis_app::RunOptions options;
        options.scene = std::string(RUNNER_FIXTURES) + "/LineBase.json";
        options.seconds = seconds;
        options.autoplay = true;
        options.prefsDir = (folder / "prefs").string();
        options.summaryFile = (folder / "summary.json").string();
        options.summaryOf = {"MainLine", "LineBase"};
        platform::Log::setStderrEnabled(false);
        EXPECT_EQ(corvalis_app::runHeadless(options), 0);
        platform::Log::setStderrEnabled(true);
        return nlohmann::json::parse(readFile(folder / "summary.json"))["components"];
    };
    // Still sinking: the line is held and has taken no start tap.
    auto held = summaryAfter(1);
    // The base has already been launched while the line has not started: launching and starting
    // are two steps, and autoplay has to do both.
    EXPECT_EQ(held["LineBase"][0]["fields"]["Done"], true);
    EXPECT_EQ(held["MainLine"][0]["fields"]["start"], false);
    // Released after 1.5 seconds, it takes the next tap.
    auto running = summaryAfter(2);
    EXPECT_EQ(running["MainLine"][0]["fields"]["start"], true);
    EXPECT_EQ(running["MainLine"][0]["fields"]["Over"], false);
}

// The limit for --frames is 24 hours at the chosen rate: 86400 * 120 = 10368000 by default and
// 86400 * 240 = 20736000 with --fps 240. That row gives --fps after --frames, so the limit must be
// worked out from the whole argument list, not while --frames is being read.
TEST(RunnerTest, ArgumentsAreChecked) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, "no scene given"},
        {{"A", "B"}, "more than one scene"},
        {{"A", "--frames", "x"}, "--frames needs a whole number from 0 to 10368000 (24 hours at 120 fps), got 'x'"},
        {{"A", "--frames", "1e300"}, "--frames needs a whole number from 0 to 10368000 (24 hours at 120 fps), got "
                                     "'1e300'"},
        {{"A", "--frames", "10368001"}, "got '10368001'"},
        {{"A", "--frames", "20736001", "--fps", "240"}, "from 0 to 20736000 (24 hours at 240 fps), got '20736001'"},
        {{"A", "--frames", "-1"}, "got '-1'"},
        {{"A", "--frames", "2.5"}, "got '2.5'"},
        {{"A", "--frames", "nan"}, "got 'nan'"},
        {{"A", "--frames", ""}, "got ''"},
        {{"A", "--frames"}, "--frames needs a value"},
        {{"A", "--seconds", "1e300"}, "--seconds needs a number of seconds from 0 to 86400 (24 hours), got '1e300'"},
        {{"A", "--seconds", "86401"}, "got '86401'"},
        {{"A", "--seconds", "-1"}, "got '-1'"},
        {{"A", "--seconds", "inf"}, "got 'inf'"},
        {{"A", "--seconds", "1e999"}, "got '1e999'"},
        {{"A", "--seconds", "ten"}, "got 'ten'"},
        {{"A", "--fps", "0"}, "--fps needs a positive number up to 10000, got '0'"},
        {{"A", "--fps", "10001"}, "got '10001'"},
        {{"A", "--fps", "nan"}, "got 'nan'"},
        {{"A", "--bogus"}, "unknown option --bogus"},
        {{"A", "--log"}, "--log needs a value"},
        {{"A", "--summary-of", "mainLine"}, "no component type 'mainLine' (did you mean 'MainLine'?); the types: "},
        {{"A", "--summary-of", "Nope"}, "BoxCollider, Button, Camera"},
        {{"A", "--summary-line", "--summary-of", "MainLine"}, "--summary-line and --summary-of exclude each other"},
        {{"A", "--assets", "/no/such/folder"}, "--assets: '/no/such/folder' is not a folder"},
        {{"A", "--assets"}, "--assets needs a value"},
        {{"A", "--client-config"}, "--client-config needs a value"},
    };
    for (const auto& [args, expected] : cases) {
        // Fresh options for each row, so a value from one row cannot carry over into the next.
        corvalis_app::RunOptions options;
        std::string error;
        EXPECT_FALSE(corvalis_app::parseRunArguments(args, options, error));
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
    // A day of play is the most a run may ask for, at any rate.
    struct Accepted {
        std::vector<std::string> args;
        // 0 also stands for "not given", through value_or below.
        std::uint64_t frames;
        // -1 stands for "not given"; it cannot be mistaken for a real value, as negative seconds
        // are refused.
        double seconds;
    };
    // These rows sit on the limits themselves, where the refused rows above are one past them:
    // 86400 * 10000 = 864000000 frames at the top rate. An exponent is fine when the value is
    // whole, so 1e3 is 1000.
    const Accepted accepted[] = {
        {{"A", "--frames", "0"}, 0, -1},
        {{"A", "--frames", "10368000"}, 10368000, -1},
        {{"A", "--fps", "10000", "--frames", "864000000"}, 864000000, -1},
        {{"A", "--frames", "1e3"}, 1000, -1},
        {{"A", "--seconds", "86400"}, 0, 86400},
        {{"A", "--seconds", "0.5"}, 0, 0.5},
    };
    for (const auto& [args, frames, seconds] : accepted) {
        corvalis_app::RunOptions options;
        std::string error;
        ASSERT_TRUE(corvalis_app::parseRunArguments(args, options, error)) << error;
        EXPECT_EQ(options.frames.value_or(0), frames) << args[2];
        EXPECT_EQ(options.seconds.value_or(-1), seconds) << args[2];
    }
}

// Every state of the line's run table gives its own closing line and outcome.
TEST(RunEndingTest, TheClosingLineSaysHowTheRunStands) {
    corvalis_test::TempFolder prefs("corvalis-runner");
    // The store is installed before the line exists and removed at the end of the test, after the
    // world is gone and before the temporary folder is deleted.
    platform::Preferences::install(std::make_unique<platform::PreferenceStore>(prefs.path()));
    {
        platform::World world;
        auto& line = world.createObject("Line").addComponent<Tessaro::main::MainLine>();
        // The total behind "4/10 diamonds"; it stays the same for all rows.
        line.gUIObjects.LevelInformation.MaxDiamondCount = 10;
        struct Case {
            bool start, over, win;
            int percentage, crowns, diamonds;
            const char* ending;
            const char* outcome;
        };
        // The flags are read together, not one by one. Over without start means the first tap
        // never came ("waiting"), while over with start is a crash. With all three flags false the
        // line is reviving. The rows also cover "1 crown" against "3 crowns".
        const Case cases[] = {
            {false, true, false, 0, 0, 0, "time ran out before the first tap", "waiting"},
            {true, false, false, 45, 1, 4, "time ran out while running, at 45 %, 1 crown, 4/10 diamonds", "running"},
            {false, false, false, 45, 1, 4, "time ran out while reviving, at 45 %", "reviving"},
            {true, true, false, 27, 2, 4, "crashed at 27 %", "crashed"},
            {true, false, true, 100, 3, 10, "won: 100 %, 3 crowns, 10/10 diamonds", "won"},
        };
        for (const auto& c : cases) {
            // One line serves all rows, so each field that a row describes is set again on every
            // pass.
            line.start = c.start;
            line.Over = c.over;
            line.Win = c.win;
            // Follows from the other two flags: the line has stopped once it has crashed, run out
            // of time or won.
            line.Is_Stop = c.over || c.win;
            line.Percentage = c.percentage;
            line.CrownCount = c.crowns;
            line.DiamondCount = c.diamonds;
            EXPECT_EQ(corvalis_app::describeRunEnding(world), c.ending);
            const auto state = corvalis_app::lineRunState(world);
            EXPECT_EQ(state["ending"], c.ending);
            EXPECT_EQ(state["outcome"], c.outcome);
            EXPECT_EQ(state["Percentage"], c.percentage);
            EXPECT_EQ(state["CrownCount"], c.crowns);
            EXPECT_EQ(state["DiamondCount"], c.diamonds);
            EXPECT_EQ(state["MaxDiamondCount"], 10);
        }
    }
    // A world without a MainLine is a valid case: the text says there is no run to report, and the
    // state is a null JSON value, not an object with empty fields.
    platform::World empty;
    EXPECT_EQ(corvalis_app::describeRunEnding(empty), "the scene has no line (no MainLine): no run to report");
    EXPECT_TRUE(corvalis_app::lineRunState(empty).is_null());
    platform::Preferences::install(nullptr);
}

// Gives each test a folder of scenes of its own beside the shipped ones, by pointing the
// process-wide asset roots at it for as long as the test lives.
class SceneCatalogTest : public testing::Test {
protected:
    // own_ is ready here although it is declared further down, as members are built before the
    // constructor's body runs. Twin and twin need a file system that tells upper from lower case;
    // build.json is there to show that it is not taken for a scene.
    SceneCatalogTest() {
        std::filesystem::create_directories(own_ / "scenes");
        for (const char* name : {"MyLevel", "Twin", "twin", "build"}) {
            std::ofstream(own_.path() / "scenes" / (std::string(name) + ".json")) << "{}";
        }
        corvalis_app::setUpAssetRoots(own_.path().string());
    }
    // Puts back the default roots while own_ still exists, since members are destroyed after this
    // body. Later tests thus do not search a deleted folder.
    ~SceneCatalogTest() override { corvalis_app::setUpAssetRoots(); }

    corvalis_test::TempFolder own_{"corvalis-assets"};
};

TEST_F(SceneCatalogTest, ANameFitsExactlyOrIgnoringCaseWhenOnlyOneScene) {
    // Scenes from both folders come as one sorted list, with capitals before small letters, so
    // "Twin" precedes "twin". "build" is absent although the file exists.
    EXPECT_EQ(corvalis_app::sceneNames(),
              (std::vector<std::string>{"Account", "Challenge", "ChallengeLevel1", "Demo", "Example", "Home", "Login",
                                        "Menu", "MyLevel", "Showcase", "Twin", "twin"}));
    const std::string allScenes = "the scenes there: Account, Challenge, ChallengeLevel1, Demo, Example, Home, Login, "
                                  "Menu, MyLevel, Showcase, Twin, twin";
    struct Case {
        const char* asked;
        const char* found; // empty: none
        const char* message;
    };
    // An exact name wins, so "twin" is found despite "Twin". Ignoring case helps when a single
    // scene fits: "mylevel" finds MyLevel and adds a note, while "TWIN" fits two and is refused. A
    // path such as "../scenes/Demo" is not a name, even though Demo exists.
    const Case cases[] = {
        {"MyLevel", "MyLevel", ""},
        {"Demo", "Demo", ""},
        {"mylevel", "MyLevel", "no scene named 'mylevel': playing 'MyLevel', the one scene whose name matches"},
        {"twin", "twin", ""},
        {"TWIN", "", "no scene named 'TWIN' in the asset folders; "},
        {"Nope", "", "no scene named 'Nope' in the asset folders; "},
        {"../scenes/Demo", "", "no scene named '../scenes/Demo'"},
    };
    for (const auto& c : cases) {
        std::string note, error;
        const auto found = corvalis_app::findScene(c.asked, note, error);
        EXPECT_EQ(found.value_or(""), c.found) << c.asked;
        // A scene that was found may come with a note; one that was not found comes with an error,
        // which also lists the scenes to choose from.
        const std::string& message = found ? note : error;
        EXPECT_EQ(message.find(c.message), 0u) << message;
        if (!found) {
            EXPECT_NE(error.find(allScenes), std::string::npos) << error;
        }
    }
}

} // namespace
