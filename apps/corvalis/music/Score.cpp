#include "music/Score.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string_view>

namespace corvalis_app {
namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw std::runtime_error(where + ": " + what); }

// A misspelt key would otherwise quietly fall back to its default ("tepmo": 120 BPM).
void requireKnownKeys(const json& object, const std::string& where, std::initializer_list<std::string_view> known) {
    if (!object.is_object()) {
        fail(where, "must be an object");
    }
    for (const auto& [key, value] : object.items()) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            fail(where, "unknown key " + json(key).dump());
        }
    }
}

double number(const json& object, const char* key, double fallback, const std::string& where) {
    if (!object.contains(key)) {
        return fallback;
    }
    if (!object[key].is_number()) {
        fail(where + "." + key, "must be a number");
    }
    return object[key].get<double>();
}

double positive(const json& object, const char* key, double fallback, const std::string& where) {
    const double value = number(object, key, fallback, where);
    if (!(value > 0)) {
        fail(where + "." + key, "must be above 0");
    }
    return value;
}

Instrument instrumentNamed(const json& value, const std::string& where) {
    static const std::map<std::string, Instrument> names{
        {"pad", Instrument::Pad},   {"bass", Instrument::Bass},   {"arp", Instrument::Arp}, {"lead", Instrument::Lead},
        {"bell", Instrument::Bell}, {"kick", Instrument::Kick},   {"snare", Instrument::Snare},
        {"hat", Instrument::Hat},   {"clap", Instrument::Clap},   {"noise", Instrument::Noise}};
    const auto found = value.is_string() ? names.find(value.get<std::string>()) : names.end();
    if (found == names.end()) {
        fail(where + ".instrument", "unknown instrument " + value.dump());
    }
    return found->second;
}

bool isDrum(Instrument instrument) {
    return instrument == Instrument::Kick || instrument == Instrument::Snare || instrument == Instrument::Hat ||
           instrument == Instrument::Clap;
}

// The defaults that give each instrument its character; a score may override any of them.
Envelope defaultEnvelope(Instrument instrument) {
    switch (instrument) {
    case Instrument::Pad:
        return {0.6, 0.5, 0.8, 1.2};
    case Instrument::Bass:
        return {0.005, 0.2, 0.7, 0.06};
    case Instrument::Arp:
        return {0.003, 0.18, 0.25, 0.12};
    case Instrument::Lead:
        return {0.02, 0.3, 0.7, 0.25};
    case Instrument::Bell:
        return {0.002, 1.4, 0.0, 0.6};
    case Instrument::Noise:
        return {0.005, 0.4, 0.3, 0.3};
    default:
        return {0.001, 0.2, 0.0, 0.05};
    }
}

double hertzOf(const json& pitch, const std::string& where) {
    const auto hertz = pitchHertz(pitch);
    if (!hertz) {
        fail(where, "unknown pitch " + pitch.dump());
    }
    return *hertz;
}

float velocityOf(const json& entry, std::size_t index, const std::string& where) {
    if (entry.size() <= index) {
        return 1.0f;
    }
    if (!entry[index].is_number() || entry[index].get<double>() < 0) {
        fail(where, "velocity must be a number from 0");
    }
    return entry[index].get<float>();
}

// [beat, length, pitch(, velocity)]
std::vector<NoteEvent> readNotes(const json& notes, const std::string& where) {
    std::vector<NoteEvent> events;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const json& n = notes[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!n.is_array() || n.size() < 3 || !n[0].is_number() || !n[1].is_number() || !(n[1].get<double>() > 0)) {
            fail(at, "a note is [beat, length above 0, pitch] or [beat, length, pitch, velocity]");
        }
        events.push_back({n[0].get<double>(), n[1].get<double>(), hertzOf(n[2], at), velocityOf(n, 3, at)});
    }
    return events;
}

// [beat, length, [pitch, ...](, velocity)]: held (pads) or broken at RATE in ORDER (arpeggios).
std::vector<NoteEvent> readChords(const json& chords, const json& track, bool broken, const std::string& where) {
    const double rate = positive(track, "rate", 0.25, where);
    const std::string order = track.value("order", "up");
    if (order != "up" && order != "down" && order != "updown") {
        fail(where + ".order", "is \"up\", \"down\" or \"updown\"");
    }
    std::vector<NoteEvent> events;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const json& c = chords[i];
        const std::string at = where + ".chords[" + std::to_string(i) + "]";
        if (!c.is_array() || c.size() < 3 || !c[0].is_number() || !c[1].is_number() || !(c[1].get<double>() > 0) ||
            !c[2].is_array() || c[2].empty()) {
            fail(at, "a chord is [beat, length above 0, [pitch, ...]] with an optional velocity");
        }
        std::vector<double> pitches;
        for (const json& p : c[2]) {
            pitches.push_back(hertzOf(p, at));
        }
        const double beat = c[0].get<double>();
        const double length = c[1].get<double>();
        const float velocity = velocityOf(c, 3, at);
        if (!broken) {
            for (double hertz : pitches) {
                events.push_back({beat, length, hertz, velocity});
            }
            continue;
        }
        std::vector<double> cycle = pitches;
        if (order == "down") {
            cycle.assign(pitches.rbegin(), pitches.rend());
        } else if (order == "updown" && pitches.size() > 2) {
            cycle.insert(cycle.end(), pitches.rbegin() + 1, pitches.rend() - 1);
        }
        const auto steps = static_cast<long>(std::floor(length / rate + 1e-9));
        for (long s = 0; s < steps; ++s) {
            events.push_back({beat + static_cast<double>(s) * rate, rate, cycle[static_cast<std::size_t>(s) % cycle.size()], velocity});
        }
    }
    return events;
}

// "x...x...": one character per STEP beats; x a hit, X an accent, . a rest.
std::vector<NoteEvent> readPattern(const json& track, const std::string& where) {
    if (!track["pattern"].is_string()) {
        fail(where + ".pattern", "must be a string of x, X and .");
    }
    const auto pattern = track["pattern"].get<std::string>();
    const double step = positive(track, "step", 0.25, where);
    std::vector<NoteEvent> events;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == 'x' || c == 'X') {
            events.push_back({static_cast<double>(i) * step, step, 0, c == 'X' ? 1.0f : 0.7f});
        } else if (c != '.' && c != ' ' && c != '|') {
            fail(where + ".pattern", std::string("unknown step '") + c + "'");
        }
    }
    return events;
}

Track readTrack(const json& t, double pieceBeats, const std::string& where) {
    if (!t.is_object()) {
        fail(where, "a track is an object");
    }
    requireKnownKeys(t, where,
                     {"instrument", "volume", "pan", "cutoff", "envelope", "delay", "pattern", "step", "pitch", "notes",
                      "chords", "rate", "order", "from", "to", "every"});
    Track track;
    track.instrument = instrumentNamed(t.value("instrument", json()), where);
    track.volume = static_cast<float>(number(t, "volume", 0.8, where));
    track.pan = static_cast<float>(std::clamp(number(t, "pan", 0, where), -1.0, 1.0));
    track.cutoff = number(t, "cutoff", 0, where);
    track.envelope = defaultEnvelope(track.instrument);
    if (t.contains("envelope")) {
        const json& e = t["envelope"];
        const std::string at = where + ".envelope";
        requireKnownKeys(e, at, {"attack", "decay", "sustain", "release"});
        track.envelope = {number(e, "attack", track.envelope.attack, at), number(e, "decay", track.envelope.decay, at),
                          number(e, "sustain", track.envelope.sustain, at), number(e, "release", track.envelope.release, at)};
    }
    if (t.contains("delay")) {
        const json& d = t["delay"];
        const std::string at = where + ".delay";
        requireKnownKeys(d, at, {"beats", "feedback", "mix"});
        track.delay = {positive(d, "beats", 0.75, at), static_cast<float>(std::clamp(number(d, "feedback", 0.35, at), 0.0, 0.95)),
                       static_cast<float>(std::clamp(number(d, "mix", 0.3, at), 0.0, 1.0))};
    }

    std::vector<NoteEvent> block;
    if (t.contains("pattern")) {
        if (!isDrum(track.instrument) && track.instrument != Instrument::Noise) {
            fail(where + ".pattern", "patterns are for drums and noise; pitched tracks use notes or chords");
        }
        block = readPattern(t, where);
        const double hertz = t.contains("pitch") ? hertzOf(t["pitch"], where + ".pitch") : 0;
        for (auto& hit : block) {
            hit.hertz = hertz;
        }
    }
    if (t.contains("notes")) {
        if (!t["notes"].is_array()) {
            fail(where + ".notes", "must be an array");
        }
        const auto notes = readNotes(t["notes"], where + ".notes");
        block.insert(block.end(), notes.begin(), notes.end());
    }
    if (t.contains("chords")) {
        if (!t["chords"].is_array()) {
            fail(where + ".chords", "must be an array");
        }
        // Arpeggios always break their chords; any other track does when it gives a "rate".
        const bool broken = track.instrument == Instrument::Arp || t.contains("rate");
        const auto chords = readChords(t["chords"], t, broken, where);
        block.insert(block.end(), chords.begin(), chords.end());
    }
    if (block.empty()) {
        fail(where, "has no pattern, notes or chords");
    }

    // The block plays from "from", again every "every" beats, until "to".
    const double from = number(t, "from", 0, where);
    const double to = std::min(number(t, "to", pieceBeats, where), pieceBeats);
    const double every = t.contains("every") ? positive(t, "every", 1, where) : 0;
    for (double start = from; start < to; start += every) {
        for (const auto& note : block) {
            if (start + note.beat < to) {
                NoteEvent placed = note;
                placed.beat += start;
                track.notes.push_back(placed);
            }
        }
        if (every == 0) {
            break;
        }
    }
    return track;
}

} // namespace

std::optional<double> pitchHertz(const json& pitch) {
    double midi = 0;
    if (pitch.is_number()) {
        midi = pitch.get<double>();
    } else if (pitch.is_string()) {
        static const std::map<char, int> steps{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
        const auto name = pitch.get<std::string>();
        if (name.size() < 2 || !steps.contains(name[0])) {
            return std::nullopt;
        }
        int semitone = steps.at(name[0]);
        std::size_t at = 1;
        if (name[at] == '#' || name[at] == 'b') {
            semitone += name[at] == '#' ? 1 : -1;
            ++at;
        }
        const std::string octave = name.substr(at);
        if (octave.empty() || octave.find_first_not_of("-0123456789") != std::string::npos || octave == "-") {
            return std::nullopt;
        }
        midi = 12 * (std::stoi(octave) + 1) + semitone;
    } else {
        return std::nullopt;
    }
    if (midi < 0 || midi > 127) {
        return std::nullopt;
    }
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Score parseScore(const json& document) {
    if (!document.is_object()) {
        fail("score", "must be a JSON object");
    }
    requireKnownKeys(document, "score", {"tempo", "beatsPerBar", "beats", "bars", "loop", "gain", "seed", "tracks"});
    Score score;
    score.tempo = positive(document, "tempo", 120, "score");
    score.beatsPerBar = static_cast<int>(positive(document, "beatsPerBar", 4, "score"));
    if (document.contains("beats") == document.contains("bars")) {
        fail("score", "give its length as either \"bars\" or \"beats\"");
    }
    score.beats = document.contains("beats") ? positive(document, "beats", 1, "score")
                                             : positive(document, "bars", 1, "score") * score.beatsPerBar;
    if (score.lengthSeconds() > 600) {
        fail("score", "is longer than 10 minutes");
    }
    score.loop = document.value("loop", false);
    score.gain = static_cast<float>(number(document, "gain", 0.8, "score"));
    score.seed = static_cast<std::uint64_t>(number(document, "seed", 1, "score"));
    if (!document.contains("tracks") || !document["tracks"].is_array() || document["tracks"].empty()) {
        fail("score.tracks", "must be a non-empty array");
    }
    for (std::size_t i = 0; i < document["tracks"].size(); ++i) {
        score.tracks.push_back(readTrack(document["tracks"][i], score.beats, "tracks[" + std::to_string(i) + "]"));
    }
    return score;
}

} // namespace corvalis_app
