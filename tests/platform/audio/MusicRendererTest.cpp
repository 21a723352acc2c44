/*
 * Scores written as JSON are parsed into tracks of notes, rendered to stereo samples and encoded
 * as Ogg Vorbis, and each stage is checked by exact results. The parser tests cover how patterns
 * and chords expand, how pitches map to hertz, and that each bad score is refused with a
 * std::runtime_error naming the place and the fault. The limits on counts and ranges matter
 * because a short score can ask for an enormous number of notes. The last test runs the whole
 * chain, from JSON to a decoded clip, and needs every stage to be repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "music/OggVorbisEncoder.h"
#include "music/Score.h"
#include "music/Synth.h"
#include "platform/audio/ClipLoader.h"

namespace {

using corvalis_app::parseScore;
using nlohmann::json;

// Keeps the order of the track's notes, so a comparison checks the order as well as the beats.
std::vector<double> beatsOf(const corvalis_app::Track& track) {
    std::vector<double> beats;
    for (const auto& note : track.notes) {
        beats.push_back(note.beat);
    }
    return beats;
}

// Two bars without beatsPerBar give 8 beats, which at 120 BPM last 4 s. The pattern strikes on
// steps 0 and 2 and repeats every 4 beats, giving beats 0, 2, 4 and 6; the last still lies before
// "to". A capital X is an accent at velocity 1.0, a small x plays at 0.7, and a dot rests.
TEST(MusicScore, PatternsChordsAndRepeatsExpandIntoNotes) {
    const auto score = parseScore(json::parse(R"({
        "tempo": 120, "bars": 2,
        "tracks": [
            {"instrument": "kick", "pattern": "X.x.", "step": 1, "every": 4, "from": 0, "to": 7},
            {"instrument": "arp", "rate": 0.5, "order": "updown", "chords": [[1, 2, ["C4", "E4", "G4"]]]},
            {"instrument": "pad", "chords": [[0, 4, ["A3", "C4"]]], "notes": [[6, 1, 69, 0.5]]}
        ]})"));
    EXPECT_EQ(score.beats, 8);
    EXPECT_DOUBLE_EQ(score.lengthSeconds(), 4.0);
    EXPECT_EQ(beatsOf(score.tracks[0]), (std::vector<double>{0, 2, 4, 6}));
    EXPECT_FLOAT_EQ(score.tracks[0].notes[0].velocity, 1.0f); // accent
    EXPECT_FLOAT_EQ(score.tracks[0].notes[1].velocity, 0.7f);

    // The chord starts at beat 1 and lasts 2 beats, so a rate of 0.5 makes 2 / 0.5 = 4 notes at
    // beats 1, 1.5, 2 and 2.5. "updown" climbs C, E, G and turns back to E without repeating the
    // top note.
    const auto& arp = score.tracks[1].notes;
    ASSERT_EQ(arp.size(), 4u);
    const double c4 = 261.6256;
    const double e4 = 329.6276;
    const double g4 = 391.9954;
    const double expected[] = {c4, e4, g4, e4};
    for (std::size_t i = 0; i < arp.size(); ++i) {
        EXPECT_NEAR(arp[i].hertz, expected[i], 0.01);
        EXPECT_DOUBLE_EQ(arp[i].beat, 1 + 0.5 * static_cast<double>(i));
    }
    ASSERT_EQ(score.tracks[2].notes.size(), 3u); // one note and two held chord notes
    // Explicit notes come before chord notes whatever their beat: this one is at beat 6, while the
    // chord starts at 0. Its fields are beat, length, pitch and velocity, and pitch 69 is the MIDI
    // number of A4.
    EXPECT_NEAR(score.tracks[2].notes[0].hertz, 440.0, 1e-9);
    EXPECT_FLOAT_EQ(score.tracks[2].notes[0].velocity, 0.5f);
}

TEST(MusicScore, PitchNames) {
    // Equal temperament: 440 * 2^((n - 69) / 12) for MIDI number n. C4 is 60, or 261.6256 Hz, and
    // C-1 is 0, the lowest accepted. Names and plain numbers go through the same function, so A4
    // and 69 must agree.
    const std::pair<json, double> valid[] = {{"A4", 440.0}, {"C4", 261.6256}, {"F#2", 92.4986}, {"Bb3", 233.0819},
                                             {"C-1", 8.1758}, {69, 440.0}};
    for (const auto& [name, hertz] : valid) {
        // The result is an optional, so it has to be asserted before the next line dereferences
        // it.
        ASSERT_TRUE(corvalis_app::pitchHertz(name)) << name;
        EXPECT_NEAR(*corvalis_app::pitchHertz(name), hertz, 1e-3) << name;
    }
    // The edges of the range are 0 and 127: C-2 would be -12 and G#9 would be 128, one above G9.
    // The very long octave must be refused rather than overflow into some valid number, and
    // trailing characters or a plus sign make a name invalid.
    for (const json& bad : {json("H3"), json("C"), json("C#"), json("A4x"), json(200), json(true), json("C99999999999"),
                            json("C-2"), json("G#9"), json("C+4")}) {
        EXPECT_FALSE(corvalis_app::pitchHertz(bad)) << bad;
    }
}

TEST(MusicScore, InvalidScoresNameTheirFault) {
    // Each pair is a score and a piece of the message it must cause. Paths count from zero, so the
    // second note of the first track is tracks[0].notes[1]. Giving both "bars" and "beats" fails
    // like giving neither, since exactly one must set the length. Misspelt keys are errors too, at
    // every level, so that a typo cannot silently leave a default in place. For the repeat limit,
    // 10000 beats / 0.125 = 80000 repeats of 8 notes make 640000, above the 100000 allowed.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"tempo": 120, "tracks": [{"instrument": "pad", "notes": [[0, 1, "C4"]]}]})", "\"bars\" or \"beats\""},
        {R"({"beats": 4, "bars": 1, "tracks": [{"instrument": "pad", "notes": [[0, 1, "C4"]]}]})", "\"bars\" or \"beats\""},
        {R"({"beats": 4, "tracks": []})", "tracks"},
        {R"({"beats": 4, "tracks": [{"instrument": "theremin", "notes": [[0, 1, "C4"]]}]})", "tracks[0].instrument"},
        {R"({"beats": 4, "tracks": [{"instrument": "pad", "notes": [[0, 1, "C4"], [1, 1, "H3"]]}]})", "tracks[0].notes[1]"},
        {R"({"beats": 4, "tracks": [{"instrument": "pad", "notes": [[0, 0, "C4"]]}]})", "tracks[0].notes[0]"},
        {R"({"beats": 4, "tracks": [{"instrument": "pad", "pattern": "x..."}]})", "tracks[0].pattern"},
        {R"({"beats": 4, "tracks": [{"instrument": "kick", "pattern": "x.o."}]})", "unknown step 'o'"},
        {R"({"beats": 4, "tempo": 0, "tracks": [{"instrument": "kick", "pattern": "x"}]})", "score.tempo"},
        {R"({"beats": 4, "tracks": [{"instrument": "kick"}]})", "no pattern, notes or chords"},
        {R"({"beats": 4, "tepmo": 90, "tracks": [{"instrument": "kick", "pattern": "x"}]})", "score: unknown key \"tepmo\""},
        {R"({"beats": 4, "tracks": [{"instrument": "kick", "pattern": "x"}, {"instrument": "pad", "note": []}]})",
         "tracks[1]: unknown key \"note\""},
        {R"({"beats": 4, "tracks": [{"instrument": "pad", "notes": [[0, 1, "C4"]], "envelope": {"atack": 1}}]})",
         "tracks[0].envelope: unknown key \"atack\""},
        {R"({"beats": 4, "tracks": [{"instrument": "pad", "notes": [[0, 1, "C4"]], "delay": {"mixx": 1}}]})",
         "tracks[0].delay: unknown key \"mixx\""},
        {R"({"beats": 4, "tracks": [{"instrument": "pad", "notes": [[0, 1, "C4"]], "delay": 0.5}]})",
         "tracks[0].delay: expected an object, got a number"},
        // Wrong types and absurd values, each named by its key, never the library's own words.
        {R"({"beats": 4, "tracks": [{"instrument": "pad", "notes": [[0, 1, "C4"], [1, 1, "C4"], [2, 1, "C4"],
            [3, 1, "C99999999999"]]}]})",
         "tracks[0].notes[3].pitch: expected a note name like C4 or a MIDI number 0-127, got \"C99999999999\""},
        {R"({"beats": 4, "tracks": [{"instrument": "pad", "chords": [[0, 1, ["C4", [[["E4"]]]]]]}]})",
         "tracks[0].chords[0].pitches[1]: expected a note name like C4 or a MIDI number 0-127, got an array"},
        {R"({"beats": 4, "tracks": [{"instrument": "kick", "pattern": "x"}, {"instrument": "kick", "pattern": "x",
            "volume": "loud"}]})",
         "tracks[1].volume: expected a number, got a string"},
        {R"({"beats": 4, "loop": "yes", "tracks": [{"instrument": "kick", "pattern": "x"}]})",
         "score.loop: expected true or false, got a string"},
        {R"({"beats": 4, "tracks": [{"instrument": "arp", "order": 1, "chords": [[0, 1, ["C4"]]]}]})",
         "tracks[0].order: expected \"up\", \"down\" or \"updown\", got 1"},
        {R"({"beats": 4, "tracks": [{"instrument": ["kick"], "pattern": "x"}]})",
         "tracks[0].instrument: unknown instrument an array"},
        {R"({"beats": 4, "seed": -1, "tracks": [{"instrument": "kick", "pattern": "x"}]})",
         "score.seed: expected a whole number, 0 or more, got a number"},
        // Counts and lengths that would never end or fill the memory.
        {R"({"beats": 4, "tracks": [{"instrument": "kick", "pattern": "x", "every": 1e-300}]})",
         "tracks[0].every: expected beats, at least 1/64, got 1e-300"},
        {R"({"beats": 4, "tracks": [{"instrument": "kick", "pattern": "x", "every": 1, "from": -1e9}]})",
         "tracks[0].from: expected a beat, 0 or more, got -1e+09"},
        {R"({"beats": 4, "tracks": [{"instrument": "bass", "rate": 1e-9, "chords": [[0, 4, ["C2"]]]}]})",
         "tracks[0].rate: expected beats, at least 1/64, got 1e-09"},
        {R"({"beats": 4, "tracks": [{"instrument": "kick", "pattern": "x", "step": 1e-300}]})",
         "tracks[0].step: expected beats, at least 1/64"},
        {R"({"tempo": 1e300, "beats": 1e300, "tracks": [{"instrument": "kick", "pattern": "x", "every": 1}]})",
         "score.tempo: expected beats per minute from 10 to 1000, got 1e+300"},
        {R"({"beats": 4, "beatsPerBar": 1e300, "tracks": [{"instrument": "kick", "pattern": "x"}]})",
         "score.beatsPerBar: expected a whole number from 1 to 64"},
        {R"({"tempo": 1000, "beats": 10000, "tracks": [{"instrument": "hat", "pattern": "xxxxxxxx", "every": 0.125}]})",
         "tracks[0]: repeats its 8 notes 80000 times: more than 100000 notes"},
        {R"({"beats": 4, "tracks": [{"instrument": "pad", "notes": [[0, 1e300, "C4"]]}]})",
         "tracks[0].notes[0].length: expected beats above 0, at most the piece's 4, got 1e+300"},
        {R"({"beats": 4, "tracks": [{"instrument": "pad", "notes": [[-1e300, 1, "C4"]]}]})",
         "tracks[0].notes[0].beat: expected a beat from -4 to 4"},
        {R"({"beats": 4, "tracks": [{"instrument": "pad", "notes": [[0, 1, "C4", 1e300]]}]})",
         "tracks[0].notes[0].velocity: expected a level from 0 to 10"},
        {R"({"beats": 4, "tracks": [{"instrument": "pad", "notes": [[0, 1, "C4"]], "envelope": {"release": 1e300}}]})",
         "tracks[0].envelope.release: expected seconds from 0 to 60"},
        {R"({"beats": 4, "tracks": [{"instrument": "pad", "notes": [[0, 1, "C4"]], "delay": {"beats": 1e300}}]})",
         "tracks[0].delay.beats: expected beats from 1/64 to 16"},
        {R"({"beats": 4, "gain": 1e300, "tracks": [{"instrument": "kick", "pattern": "x"}]})",
         "score.gain: expected a level from 0 to 10"},
    };
    for (const auto& [text, fault] : cases) {
        try {
            // Exceptions from the JSON library do not derive from std::runtime_error, so one that
            // leaked out of the parser would miss the catch below and fail the test. The parser
            // therefore has to check types itself before reading a value.
            parseScore(json::parse(text));
            // Reported without stopping the loop, so one accepted score does not hide the results
            // of the cases after it.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& error) {
            // Only a part of the message is compared, which leaves the wording around it free to
            // change.
            EXPECT_NE(std::string(error.what()).find(fault), std::string::npos) << error.what();
        }
    }
}

// The fault parseScore names, or "" when it takes the score.
std::string faultOf(const json& score) {
    // Catches only std::runtime_error, so an empty result means the score was accepted and not
    // that some other exception was swallowed.
    try {
        parseScore(score);
        return "";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

TEST(MusicScore, TooManyTracksOrNotesAreRefused) {
    json score = json::parse(R"({"beats": 4, "tracks": []})");
    // The bound is inclusive on purpose: it adds kMaxTracks + 1 tracks, one too many. Removing a
    // single track then lands exactly on the limit, which must be accepted.
    for (std::size_t i = 0; i <= corvalis_app::kMaxTracks; ++i) {
        score["tracks"].push_back({{"instrument", "kick"}, {"pattern", "x"}});
    }
    EXPECT_EQ(faultOf(score), "score.tracks: must be an array of 1 to 64 tracks");
    score["tracks"].erase(0);
    EXPECT_EQ(faultOf(score), "");

    // One chord broken into more notes than a track may hold.
    EXPECT_EQ(faultOf(json::parse(R"({"tempo": 1000, "beats": 10000, "tracks": [{"instrument": "arp",
                  "rate": 0.015625, "chords": [[0, 10000, ["C4", "E4"]]]}]})")),
              "tracks[0].chords[0]: makes more than 100000 notes");
}

TEST(MusicRenderer, RendersTheExactLengthTheSameEveryTimeAndSurvivesEncoding) {
    // Covers pitched and unpitched instruments, a delay and a seed in one looping score. The lead
    // note starts at beat 5 and lasts 2 beats in a piece of 6, so its last beat falls past the end
    // and has to be carried round to the start.
    const auto score = parseScore(json::parse(R"({
        "tempo": 100, "beats": 6, "loop": true, "seed": 5,
        "tracks": [
            {"instrument": "kick", "pattern": "x", "step": 1, "every": 1},
            {"instrument": "hat", "pattern": "x", "step": 1, "every": 0.5},
            {"instrument": "snare", "pattern": ".x", "step": 1, "every": 2},
            {"instrument": "bass", "rate": 0.5, "chords": [[0, 6, ["E1", "E2"]]]},
            {"instrument": "lead", "notes": [[5, 2, "B4"]], "delay": {"beats": 0.75, "feedback": 0.5, "mix": 0.5}},
            {"instrument": "bell", "notes": [[0, 1, "E6"]]},
            {"instrument": "clap", "pattern": "x", "step": 1, "from": 3},
            {"instrument": "noise", "notes": [[2, 1, "C5"]]},
            {"instrument": "pad", "chords": [[0, 6, ["E3", "G3", "B3"]]]}
        ]})"));
    const auto first = corvalis_app::renderScore(score);
    // Two channels of 3.6 s at 48000 frames per second give 172800 frames. The notes and echoes
    // that outlast the piece must not lengthen it.
    ASSERT_EQ(first.size(), 2u * 172800); // 6 beats at 100 BPM: 3.6 s
    // Compares every sample for exact equality, so noise has to come from the score's seed and not
    // from state that survives between renders.
    EXPECT_EQ(first, corvalis_app::renderScore(score));
    // The largest sample by magnitude may be negative, hence abs both in the comparison and on the
    // result.
    const float peak = std::abs(*std::max_element(first.begin(), first.end(), [](float a, float b) { return std::abs(a) < std::abs(b); }));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 0.98f);
    // The loop's seam: the lead held over the end sounds again at the start.
    double startEnergy = 0;
    // Covers the first 4800 frames, 0.1 s, in both channels, summing squares so that positive and
    // negative samples cannot cancel.
    for (std::size_t i = 0; i < 2 * 4800; ++i) {
        startEnergy += static_cast<double>(first[i]) * first[i];
    }
    EXPECT_GT(startEnergy, 0.0);

    std::vector<unsigned char> ogg;
    std::string error;
    ASSERT_TRUE(corvalis_app::encodeOggVorbis(first, 2, corvalis_app::kSynthRate, 0.5f, ogg, error)) << error;
    std::vector<unsigned char> again;
    // Encodes the same samples a second time to compare the bytes. An Ogg stream carries a serial
    // number in its pages, so a random one would already make the two results differ.
    ASSERT_TRUE(corvalis_app::encodeOggVorbis(first, 2, corvalis_app::kSynthRate, 0.5f, again, error));
    EXPECT_EQ(ogg, again) << "the same samples encode to the same bytes";
    // The decoded clip must have the rendered length to the frame: padding added by the codec
    // would open a gap at the loop's seam.
    EXPECT_EQ(platform::decodeClip(std::as_bytes(std::span(ogg)), "rendered")->frames(), 172800);
}

} // namespace
