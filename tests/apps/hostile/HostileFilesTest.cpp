/*
 * Runs the game's executable once per table row on a broken, oversized or misplaced input and
 * checks that it refuses with the right status and message, without a sanitizer report, a flood of
 * output or a leftover result file. A row passes through input(), which finds or creates its file,
 * then arguments(), which builds the command line, then corvalis(), which runs it in a shell and
 * collects both output streams in one string. The test body judges that string and the exit
 * status. The files of a run go into the fixture's temporary folder, so input() has to write a
 * made file before the command starts.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// One hostile input and what the game's executable must say of it. Every row is a test of its
// own, under a CTest time-out: a hang fails that row alone.
struct Row {
    // Also selects the usual arguments in arguments() and the output name in output(), and is the
    // first half of the test's name.
    const char* command; // validate, run, make-level or make-music
    const char* name;
    // A fixture under fixtures/, "made/NAME" for one too large to commit (made here), or a
    // path of the system.
    std::string file;
    // Plain substrings, searched for independently: their order in the output does not matter, and
    // a row may stop in the middle of a message where the rest varies or is very long.
    std::vector<std::string> says; // each must be in the output, besides the file's path
    // The rows use 1 for a file that is refused and 2 for a wrong command line. The test looks for
    // the file's path in the output only when this is 1.
    int status = 1;
    // In place of the command's usual arguments (argument errors): FILE stands for the file.
    std::vector<std::string> arguments = {};
};

// Names the row in a failure, not its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.command << " " << row.file; }

// Reserves the full length first, so that building strings of a million pieces does not reallocate
// on the way.
std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Writes the beats 1 to COUNT as the inside of a JSON array, without brackets: turns(3) gives "1,
// 2, 3", and turns(0) gives an empty string.
std::string turns(std::size_t count) {
    std::string list;
    for (std::size_t i = 1; i <= count; ++i) {
        list += (i > 1 ? ", " : "") + std::to_string(i);
    }
    return list;
}

// The start of a track whose values up to here are meant to be accepted, so that the refusal comes
// from what follows. The object is left open after a comma: whoever appends to it must add at
// least one more key and the closing brace.
const std::string kTrackHead =
    R"({"name": "Hostile", "recordKey": "Hostile", "displayNames": ["a", "b", "c", "d", "e"], )"
    R"("music": {"clip": "music/demo.ogg", "bpm": 120}, )";

// The files too large to commit.
const std::map<std::string, std::string>& madeFiles() {
    // Built on the first call and kept for the life of the process, so a run that selects no
    // "made/" row never spends the memory. The nested files go far past the 256 levels named in
    // the expected messages. TooManyTurns is just one turn over its limit of 10000; its beats at
    // 120 per minute would also last about 83 minutes, well over the 20 allowed, so its row
    // expects the count to be reported rather than a beat.
    static const std::map<std::string, std::string> files{
        {"DeepChildren.json", R"({"objects": [)" + repeated(R"({"name": "N", "children": [)", 100'000) +
                                  repeated("]}", 100'000) + "]}"},
        {"DeepArray.json", R"({"objects": [{"name": "X", "components": [{"type": "Image", "fields": {"color": )" +
                               repeated("[", 1'000'000) + repeated("]", 1'000'000) + "}}]}]}"},
        {"TooManyTurns.track.json", kTrackHead + R"("turns": [)" + turns(10'001) + "]}"},
        {"DeepTrack.track.json", kTrackHead + R"("turns": [8], "camera": {"rotate": )" + repeated("[", 1'000'000) +
                                     repeated("]", 1'000'000) + "}}"},
        {"DeepPitch.score.json", R"({"beats": 4, "tracks": [{"instrument": "lead", "notes": [[0, 1, )" +
                                     repeated("[", 1'000'000) + repeated("]", 1'000'000) + "]]}]}"},
        {"LongPitch.score.json",
         R"({"beats": 4, "tracks": [{"instrument": "lead", "notes": [[0, 1, ")" + std::string(10'000'000, 'C') +
             R"("]]}]})"},
    };
    return files;
}

// Values follow the order of Row's members, and a row that stops after the expected texts gets
// status 1 and the usual arguments. A name may repeat under different commands, as Malformed does,
// but not under the same one, since command and name together form the test's name. A new "made/"
// row also needs an entry of that name in madeFiles().
const Row kRows[] = {
    {"validate", "Malformed", "scenes/Malformed.json", {"malformed JSON at byte"}},
    {"run", "Malformed", "scenes/Malformed.json", {"malformed JSON at byte"}},
    {"validate", "UndecodableClip", "scenes/UndecodableClip.json",
     {"object 'Speaker': component 'AudioSource': field 'clip'", "plays as silence"}},
    {"validate", "MissingAssetsValue", "", {"--assets needs a value"}, 2, {"--assets"}},
    {"run", "NoScene", "", {"no scene given"}, 2, {"--frames", "2"}},

    // The scene reader's own cases: out-of-range numbers, templates in themselves, deep
    // nesting, references of the wrong type, template paths outside the asset folders.
    {"validate", "NumberOverflow", "scenes/NumberOverflow.json", {"number out of range at", "line 3", "1e999"}},
    {"run", "NumberOverflow", "scenes/NumberOverflow.json", {"number out of range at", "line 3", "1e999"}},
    {"validate", "TemplateOverflow", "scenes/TemplateOverflow.json",
     {"templates/Overflow.json: number out of range at", "-1e400"}},
    {"run", "TemplateOverflow", "scenes/TemplateOverflow.json",
     {"templates/Overflow.json: number out of range at", "-1e400"}},
    {"validate", "TemplateInItself", "scenes/TemplateInItself.json",
     {"template contains itself: templates/SelfContained.json -> templates/SelfContained.json"}},
    {"run", "TemplateInItself", "scenes/TemplateInItself.json",
     {"template contains itself: templates/SelfContained.json -> templates/SelfContained.json"}},
    {"validate", "TemplateCycle", "scenes/TemplateCycle.json",
     {"template contains itself: templates/CycleA.json -> templates/CycleB.json -> templates/CycleA.json"}},
    {"run", "TemplateCycle", "scenes/TemplateCycle.json",
     {"template contains itself: templates/CycleA.json -> templates/CycleB.json -> templates/CycleA.json"}},
    {"validate", "Nested300", "scenes/Nested300.json", {"nested deeper than 256 levels at objects[0].children[0]"}},
    {"run", "Nested300", "scenes/Nested300.json", {"nested deeper than 256 levels at objects[0].children[0]"}},
    {"validate", "DeepChildren", "made/DeepChildren.json",
     {"nested deeper than 256 levels at objects[0].children[0]"}},
    {"run", "DeepChildren", "made/DeepChildren.json", {"nested deeper than 256 levels at objects[0].children[0]"}},
    {"validate", "DeepArray", "made/DeepArray.json",
     {"nested deeper than 256 levels at objects[0].components[0].fields.color[0]"}},
    {"run", "DeepArray", "made/DeepArray.json",
     {"nested deeper than 256 levels at objects[0].components[0].fields.color[0]"}},
    {"validate", "ReferenceOfTheWrongType", "scenes/ReferenceOfTheWrongType.json",
     {"object 'Panel': component 'GameOver': field 'PercentageText': object 'label' has no Text: it has Image"}},
    {"run", "ReferenceOfTheWrongType", "scenes/ReferenceOfTheWrongType.json",
     {"object 'Panel': component 'GameOver': field 'PercentageText': object 'label' has no Text: it has Image"}},
    {"validate", "TemplateAbsolute", "scenes/TemplateAbsolute.json",
     {"object 'X'", "template path '/etc/passwd' must be relative"}},
    {"run", "TemplateAbsolute", "scenes/TemplateAbsolute.json",
     {"object 'X'", "template path '/etc/passwd' must be relative"}},
    {"validate", "TemplateOutside", "scenes/TemplateOutside.json",
     {"object 'X'", "template path 'templates/../../Secret.json' must stay inside the asset folders"}},
    {"run", "TemplateOutside", "scenes/TemplateOutside.json",
     {"object 'X'", "template path 'templates/../../Secret.json' must stay inside the asset folders"}},

    {"make-level", "EndBeat", "tracks/EndBeat.track.json", {"endBeat: expected a beat after the last turn and the "
                                                            "ending, within the 20 minutes a level may last"}},
    {"make-level", "EndingBeat", "tracks/EndingBeat.track.json", {"ending.beat: expected a beat after the last turn"}},
    {"make-level", "PerSegment", "tracks/PerSegment.track.json",
     {"decorations.perSegment: expected a whole number from 0 to 32"}},
    {"make-level", "RoadWidth", "tracks/RoadWidth.track.json", {"road.width: expected a width from 1.2 to 20"}},
    {"make-level", "FarTurn", "tracks/FarTurn.track.json", {"turns[2]: beat 1e+12 is not within the 20 minutes"}},
    {"make-level", "TinyBpm", "tracks/TinyBpm.track.json", {"music.bpm: expected beats per minute from 10 to 1000"}},
    {"make-level", "HugeSpeed", "tracks/HugeSpeed.track.json", {"speed: expected a speed factor from 0.1 to 20"}},
    {"make-level", "AbsoluteMusic", "tracks/AbsoluteMusic.track.json",
     {"music.clip: '/etc/demo.ogg' must be a relative path inside the asset folders"}},
    {"make-level", "OutsideMusic", "tracks/OutsideMusic.track.json",
     {"music.clip: 'music/../../demo.ogg' must be a relative path inside the asset folders"}},
    {"make-level", "Malformed", "tracks/Malformed.track.json", {"malformed JSON at line 6, column 12"}},
    {"make-level", "NumberOverflow", "tracks/NumberOverflow.track.json",
     {"number out of range at line 5, column 45: 1e999"}},
    {"make-level", "Nested300", "tracks/Nested300.track.json", {"nested deeper than 256 levels at line 6, column 266"}},
    {"make-level", "TooManyTurns", "made/TooManyTurns.track.json", {"turns: at most 10000 turns, not 10001"}},
    {"make-level", "DeepTrack", "made/DeepTrack.track.json", {"nested deeper than 256 levels at line 1, column "}},
    {"make-level", "Device", "/dev/zero", {"is not a regular file"}},
    {"make-level", "NoOutput", "tracks/EndBeat.track.json", {"usage: corvalis make-level"}, 2, {"FILE"}},

    {"make-music", "TinyEvery", "scores/TinyEvery.score.json",
     {"tracks[1].every: expected beats, at least 1/64, got 1e-300"}},
    {"make-music", "FarFrom", "scores/FarFrom.score.json", {"tracks[1].from: expected a beat, 0 or more, got -1e+09"}},
    {"make-music", "TinyRate", "scores/TinyRate.score.json",
     {"tracks[1].rate: expected beats, at least 1/64, got 1e-09"}},
    {"make-music", "AbsurdPitch", "scores/AbsurdPitch.score.json",
     {R"(tracks[0].notes[3].pitch: expected a note name like C4 or a MIDI number 0-127, got "C99999999999")"}},
    {"make-music", "WrongType", "scores/WrongType.score.json", {"tracks[1].volume: expected a number, got a string"}},
    {"make-music", "TooManyNotes", "scores/TooManyNotes.score.json",
     {"tracks[0]: repeats its 8 notes 80000 times: more than 100000 notes"}},
    {"make-music", "HugeTempo", "scores/HugeTempo.score.json",
     {"score.tempo: expected beats per minute from 10 to 1000, got 1e+300"}},
    {"make-music", "NumberOverflow", "scores/NumberOverflow.score.json",
     {"number out of range at line 4, column 53: 1e999"}},
    {"make-music", "Malformed", "scores/Malformed.score.json", {"malformed JSON at line 3, column 13"}},
    {"make-music", "Nested300", "scores/Nested300.score.json", {"nested deeper than 256 levels at line 4, column "}},
    {"make-music", "DeepPitch", "made/DeepPitch.score.json", {"nested deeper than 256 levels at line 1, column "}},
    {"make-music", "LongPitch", "made/LongPitch.score.json",
     {R"(tracks[0].notes[0].pitch: expected a note name like C4 or a MIDI number 0-127, got "CCCC)"}},
    {"make-music", "Device", "/dev/zero", {"is not a regular file"}},
    {"make-music", "UnknownOption", "scores/TinyEvery.score.json", {"usage: corvalis make-music"}, 2,
     {"FILE", "--fast"}},
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

class HostileFileTest : public testing::TestWithParam<Row> {
protected:
    // The file ROW names: a fixture, one made now, or the system's own.
    std::string input(const Row& row) {
        // The "made/" prefix stays in the path on disk, hence the folder created for it, but is
        // cut off for the lookup: its 5 characters removed, "made/DeepArray.json" finds the key
        // "DeepArray.json". A name missing from the map throws from at() and fails the test.
        if (row.file.starts_with("made/")) {
            const fs::path made = folder_ / row.file;
            fs::create_directories(made.parent_path());
            std::ofstream(made, std::ios::binary) << madeFiles().at(row.file.substr(5));
            return made.string();
        }
        // An absolute path such as /dev/zero is passed on untouched. An empty file name yields the
        // fixture folder itself, which does no harm in the rows that have one: their arguments
        // contain no FILE and their status of 2 skips the path check.
        return row.file.starts_with("/") ? row.file : (fs::path(HOSTILE_FIXTURES) / row.file).string();
    }

    std::vector<std::string> arguments(const Row& row, const std::string& file) const {
        const std::string command = row.command;
        std::vector<std::string> args{command};
        // A row's own arguments replace everything after the command name, not just the options.
        // For make-music with {"FILE", "--fast"} the result is make-music, the file's path,
        // --fast, with no -o.
        if (!row.arguments.empty()) {
            for (const auto& arg : row.arguments) {
                args.push_back(arg == "FILE" ? file : arg);
            }
        } else if (command == "validate") {
            args.insert(args.end(), {"--assets", assets_, file});
        } else if (command == "run") {
            // Keeps the preferences of the run in the test's own folder instead of the user's.
            const std::string prefs = (folder_ / "prefs").string();
            args.insert(args.end(), {file, "--frames", "2", "--prefs", prefs, "--assets", assets_});
        } else {
            // Reached by both make-level and make-music, which take the same form and differ only
            // in the name that output() gives.
            args.insert(args.end(), {file, "-o", output().string()});
        }
        return args;
    }

    // Used for the -o argument and again for the check at the end of the test, so that both mean
    // the same file. For validate and run the path is never passed to the command.
    fs::path output() const {
        return folder_ / (std::string(GetParam().command) == "make-music" ? "out.ogg" : "out.json");
    }

    // The exit status (-1 for a signal) and everything the command printed.
    int corvalis(const std::vector<std::string>& args, std::string& printed) const {
        // An inherited CORVALIS_ASSETS is removed so that the caller's environment cannot change
        // what a row sees.
        std::string command = std::string("env -u CORVALIS_ASSETS '") + CORVALIS_EXE + "'";
        for (const auto& arg : args) {
            // The quotes keep spaces and shell characters in a path literal, which holds as long
            // as no argument contains a single quote itself.
            command += " '" + arg + "'";
        }
        // The order matters: standard output goes to the file first, then standard error joins it.
        // The other way round, error messages would go to the test's own output and be absent from
        // PRINTED.
        command += " >'" + (folder_ / "printed").string() + "' 2>&1";
        const int raw = std::system(command.c_str());
        // std::system waits for the command, so the file is complete when it is read here.
        printed = readFile(folder_ / "printed");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    const std::string assets_ = (fs::path(HOSTILE_FIXTURES) / "assets").string();
    corvalis_test::TempFolder temp_{"hostile"};
    // Refers to the path held by temp_, so it must stay declared after it: members are initialised
    // in the order of their declaration.
    const fs::path& folder_ = temp_.path();
};

TEST_P(HostileFileTest, IsRefusedWithTheFileAndThePlace) {
    const Row& row = GetParam();
    const std::string file = input(row);
    std::string printed;
    const int status = corvalis(arguments(row, file), printed);
    // Only the failure messages use this shortened copy; the checks search the full output, so a
    // text beyond the first 4000 characters still counts.
    const std::string shown = printed.substr(0, 4000);
    EXPECT_EQ(status, row.status) << shown;
    // A sanitizer's report may end the process with a plain status 1.
    EXPECT_EQ(printed.find("Sanitizer"), std::string::npos) << shown;
    // The undefined behaviour sanitizer words its reports this way and by default lets the process
    // go on, so the exit status alone could still look right.
    EXPECT_EQ(printed.find("runtime error:"), std::string::npos) << shown;
    // Usage errors are left out because they concern the command line and may have no file to
    // name, as with `run` given only --frames 2.
    if (row.status == 1) {
        EXPECT_NE(printed.find(file), std::string::npos) << shown;
    }
    for (const auto& part : row.says) {
        EXPECT_NE(printed.find(part), std::string::npos) << "expected: " << part << "\n" << shown;
    }
    // LongPitch shows the need: its pitch is 10,000,000 characters long, and a message quoting all
    // of it would still contain the expected beginning.
    EXPECT_LT(printed.size(), 20'000u) << "the input is echoed, not cut:\n" << shown;
    // A refused input must not leave a level or a piece of music behind, not even a partial one.
    EXPECT_FALSE(fs::exists(output()));
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFileTest, testing::ValuesIn(kRows), [](const auto& info) {
    // GoogleTest accepts only letters, digits and underscores in a parameter's name, so the hyphen
    // of the command is replaced: make-level with Malformed becomes make_level_Malformed.
    std::string name = std::string(info.param.command) + "_" + info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

} // namespace
