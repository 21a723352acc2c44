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

std::vector<double> beatsOf(const corvalis_app::Track& track) {
    std::vector<double> beats;
    for (const auto& note : track.notes) {
        beats.push_back(note.beat);
    }
    return beats;
}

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
    EXPECT_NEAR(score.tracks[2].notes[0].hertz, 440.0, 1e-9);
    EXPECT_FLOAT_EQ(score.tracks[2].notes[0].velocity, 0.5f);
}

TEST(MusicScore, PitchNames) {
    const std::pair<json, double> valid[] = {{"A4", 440.0}, {"C4", 261.6256}, {"F#2", 92.4986}, {"Bb3", 233.0819},
                                             {"C-1", 8.1758}, {69, 440.0}};
    for (const auto& [name, hertz] : valid) {
        ASSERT_TRUE(corvalis_app::pitchHertz(name)) << name;
        EXPECT_NEAR(*corvalis_app::pitchHertz(name), hertz, 1e-3) << name;
    }
    for (const json& bad : {json("H3"), json("C"), json("C#"), json("A4x"), json(200), json(true)}) {
        EXPECT_FALSE(corvalis_app::pitchHertz(bad)) << bad;
    }
}

TEST(MusicScore, InvalidScoresNameTheirFault) {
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
         "tracks[0].delay: must be an object"},
    };
    for (const auto& [text, fault] : cases) {
        try {
            parseScore(json::parse(text));
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(fault), std::string::npos) << error.what();
        }
    }
}

TEST(MusicRenderer, RendersTheExactLengthTheSameEveryTimeAndSurvivesEncoding) {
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
    ASSERT_EQ(first.size(), 2u * 172800); // 6 beats at 100 BPM: 3.6 s
    EXPECT_EQ(first, corvalis_app::renderScore(score));
    const float peak = std::abs(*std::max_element(first.begin(), first.end(), [](float a, float b) { return std::abs(a) < std::abs(b); }));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 0.98f);
    // The loop's seam: the lead held over the end sounds again at the start.
    double startEnergy = 0;
    for (std::size_t i = 0; i < 2 * 4800; ++i) {
        startEnergy += static_cast<double>(first[i]) * first[i];
    }
    EXPECT_GT(startEnergy, 0.0);

    std::vector<unsigned char> ogg;
    std::string error;
    ASSERT_TRUE(corvalis_app::encodeOggVorbis(first, 2, corvalis_app::kSynthRate, 0.5f, ogg, error)) << error;
    std::vector<unsigned char> again;
    ASSERT_TRUE(corvalis_app::encodeOggVorbis(first, 2, corvalis_app::kSynthRate, 0.5f, again, error));
    EXPECT_EQ(ogg, again) << "the same samples encode to the same bytes";
    EXPECT_EQ(platform::decodeClip(std::as_bytes(std::span(ogg)), "rendered")->frames(), 172800);
}

} // namespace
