/*
 * Turns a JSON document into a Score whose tracks hold flat lists of notes, checking values on the
 * way. parseScore settles tempo and length first, because the length in beats bounds what each
 * track may contain. readTrack then gathers one block of notes from a pattern, notes and chords,
 * and placeBlock lays that block out along the piece, repeated if asked. A refused value ends in
 * fail, which throws with the path of the entry, so a caller gets either a complete score or an
 * exception; a few mixing values are clamped instead.
 */
#include "music/Score.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <map>
#include <stdexcept>
#include <string_view>

namespace corvalis_app {
namespace {

using nlohmann::json;

// Serves as HIGH where only the lower bound matters.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// Being noreturn, it lets a checking function end its error branch without a dummy return value.
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw std::runtime_error(where + ": " + what); }

std::string kindOf(const json& value) {
    switch (value.type()) {
    case json::value_t::string:
        return "a string";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::null:
        return "null";
    case json::value_t::array:
        return "an array";
    case json::value_t::object:
        return "an object";
    // The JSON library keeps signed, unsigned and floating numbers as separate types; all three
    // land here and are told from binary data by is_number.
    default:
        return value.is_number() ? "a number" : "a binary value";
    }
}

// What a value is, for an error: a text or a number as written (a text cut short), anything
// else by its kind, so a huge or deeply nested value is never printed whole.
std::string shown(const json& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        return text.size() > 40 ? json(text.substr(0, 40)).dump() + "..." : value.dump();
    }
    return value.is_number() ? value.dump() : kindOf(value);
}

// %g drops trailing zeros, so a limit of 10 prints as 10 and not as 10.000000 in the messages.
std::string text(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// A misspelt key would otherwise quietly fall back to its default ("tepmo": 120 BPM).
void requireKnownKeys(const json& object, const std::string& where, std::initializer_list<std::string_view> known) {
    // This must come before the loop: items() also walks an array, using indices as keys, so [1]
    // would otherwise be reported as an unknown key "0".
    if (!object.is_object()) {
        fail(where, "expected an object, got " + kindOf(object));
    }
    for (const auto& [key, value] : object.items()) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            fail(where, "unknown key " + shown(json(key)));
        }
    }
}

// The fallback stands in for an absent key only; a key that is present with null or a string is an
// error.
double number(const json& object, const char* key, double fallback, const std::string& where) {
    if (!object.contains(key)) {
        return fallback;
    }
    // Indexing a const object by a missing key is undefined, so the contains test above has to
    // come first.
    if (!object[key].is_number()) {
        fail(where + "." + key, "expected a number, got " + kindOf(object[key]));
    }
    return object[key].get<double>();
}

// The bounded number of a score: LOW to HIGH, both included; WHAT says so in the error.
double within(const json& object, const char* key, double fallback, const std::string& where, double low,
              double high, const std::string& what) {
    const double value = number(object, key, fallback, where);
    // Written as a negation so that NaN, which fails both comparisons, is refused too. The
    // fallback passes through the same test.
    if (!(value >= low && value <= high)) {
        fail(where + "." + key, "expected " + what + ", got " + text(value));
    }
    return value;
}

// There is no upper bound here; parseScore limits the resulting length in seconds instead.
double positive(const json& object, const char* key, double fallback, const std::string& where) {
    const double value = number(object, key, fallback, where);
    if (!(value > 0)) {
        fail(where + "." + key, "expected a number above 0, got " + text(value));
    }
    return value;
}

double level(const json& object, const char* key, double fallback, const std::string& where) {
    return within(object, key, fallback, where, 0, kMaxLevel, "a level from 0 to " + text(kMaxLevel));
}

// The lower bound keeps divisions by the result finite and limits how many steps fit: 4 beats hold
// at most 256.
double stepBeats(const json& object, const char* key, double fallback, const std::string& where) {
    return within(object, key, fallback, where, kShortestStep, kUnbounded, "beats, at least 1/64");
}

// The numbers 0 and 1 are refused, since JSON keeps them apart from booleans.
bool boolean(const json& object, const char* key, bool fallback, const std::string& where) {
    if (!object.contains(key)) {
        return fallback;
    }
    if (!object[key].is_boolean()) {
        fail(where + "." + key, "expected true or false, got " + kindOf(object[key]));
    }
    return object[key].get<bool>();
}

Instrument instrumentNamed(const json& track, const std::string& where) {
    static const std::map<std::string, Instrument> names{
        {"pad", Instrument::Pad},   {"bass", Instrument::Bass},   {"arp", Instrument::Arp}, {"lead", Instrument::Lead},
        {"bell", Instrument::Bell}, {"kick", Instrument::Kick},   {"snare", Instrument::Snare},
        {"hat", Instrument::Hat},   {"clap", Instrument::Clap},   {"noise", Instrument::Noise}};
    if (!track.contains("instrument")) {
        fail(where + ".instrument", "missing");
    }
    const json& value = track["instrument"];
    // A value that is not a string is treated as a name not found, so both mistakes share one
    // message. The match is case-sensitive: "Pad" is refused.
    const auto found = value.is_string() ? names.find(value.get<std::string>()) : names.end();
    if (found == names.end()) {
        fail(where + ".instrument", "unknown instrument " + shown(value));
    }
    return found->second;
}

// Noise is not counted as a drum here; readTrack admits it to patterns by a separate test.
bool isDrum(Instrument instrument) {
    return instrument == Instrument::Kick || instrument == Instrument::Snare || instrument == Instrument::Hat ||
           instrument == Instrument::Clap;
}

// The defaults that give each instrument its character; a score may override any of them.
Envelope defaultEnvelope(Instrument instrument) {
    // The four numbers are attack, decay, sustain and release: the sustain is a level, the others
    // are seconds. A pad thus takes 0.6 s to rise and 1.2 s to fade after release.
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
    // Kick, snare, hat and clap share this envelope.
    default:
        return {0.001, 0.2, 0.0, 0.05};
    }
}

// Turns pitchHertz's empty result into an error that names the entry.
double hertzOf(const json& pitch, const std::string& where) {
    const auto hertz = pitchHertz(pitch);
    if (!hertz) {
        fail(where, "expected a note name like C4 or a MIDI number 0-127, got " + shown(pitch));
    }
    return *hertz;
}

// Entry INDEX of a note or chord: its beat, within the piece's length either way (a block
// may start a note before its own start).
double beatOf(const json& entry, std::size_t index, double pieceBeats, const std::string& where) {
    // The caller must have checked that the entry has more than INDEX elements, because reading
    // past the end of a const array is undefined.
    const json& beat = entry[index];
    if (!beat.is_number() || std::abs(beat.get<double>()) > pieceBeats) {
        fail(where, "expected a beat from -" + text(pieceBeats) + " to " + text(pieceBeats) +
                        " (the piece's length), got " + shown(beat));
    }
    return beat.get<double>();
}

// The length is checked by itself, not together with the beat: in a piece of 16 beats, a note at
// beat 15 with length 4 is accepted although it runs past the end.
double lengthOf(const json& entry, std::size_t index, double pieceBeats, const std::string& where) {
    const json& length = entry[index];
    if (!length.is_number() || !(length.get<double>() > 0) || length.get<double>() > pieceBeats) {
        fail(where, "expected beats above 0, at most the piece's " + text(pieceBeats) + ", got " + shown(length));
    }
    return length.get<double>();
}

float velocityOf(const json& entry, std::size_t index, const std::string& where) {
    // The velocity is an optional fourth element: with INDEX 3, an entry of three elements has
    // none and plays at 1.
    if (entry.size() <= index) {
        return 1.0f;
    }
    const json& velocity = entry[index];
    if (!velocity.is_number() || velocity.get<double>() < 0 || velocity.get<double>() > kMaxLevel) {
        fail(where, "expected a level from 0 to " + text(kMaxLevel) + ", got " + shown(velocity));
    }
    return velocity.get<float>();
}

// Adds EVENT to NOTES; a track of more than kMaxNotesPerTrack notes is refused at WHERE.
void add(std::vector<NoteEvent>& notes, const NoteEvent& event, const std::string& where) {
    // Tested before the push, so the list never outgrows the limit while a long arpeggio is being
    // expanded: note 100000 is stored and the next one throws.
    if (notes.size() >= kMaxNotesPerTrack) {
        fail(where, "makes more than " + std::to_string(kMaxNotesPerTrack) + " notes");
    }
    notes.push_back(event);
}

// [beat, length, pitch(, velocity)]
std::vector<NoteEvent> readNotes(const json& notes, double pieceBeats, const std::string& where) {
    std::vector<NoteEvent> events;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const json& n = notes[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!n.is_array() || n.size() < 3) {
            fail(at, "a note is [beat, length above 0, pitch] or [beat, length, pitch, velocity]");
        }
        // A braced list is evaluated from left to right, so a note with several bad elements
        // reports the first of them.
        add(events,
            {beatOf(n, 0, pieceBeats, at + ".beat"), lengthOf(n, 1, pieceBeats, at + ".length"),
             hertzOf(n[2], at + ".pitch"), velocityOf(n, 3, at + ".velocity")},
            where);
    }
    return events;
}

// [beat, length, [pitch, ...](, velocity)]: held (pads) or broken at RATE in ORDER (arpeggios).
std::vector<NoteEvent> readChords(const json& chords, const json& track, bool broken, double pieceBeats,
                                  const std::string& where) {
    // Rate and order belong to the track, so they are read once and checked even when the chords
    // are held and neither has an effect.
    const double rate = stepBeats(track, "rate", 0.25, where);
    std::string order = "up";
    if (track.contains("order")) {
        const json& given = track["order"];
        order = given.is_string() ? given.get<std::string>() : "";
        if (order != "up" && order != "down" && order != "updown") {
            fail(where + ".order", "expected \"up\", \"down\" or \"updown\", got " + shown(given));
        }
    }
    std::vector<NoteEvent> events;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const json& c = chords[i];
        const std::string at = where + ".chords[" + std::to_string(i) + "]";
        // Refusing an empty pitch list also protects the modulo by cycle.size() below from a zero
        // divisor.
        if (!c.is_array() || c.size() < 3 || !c[2].is_array() || c[2].empty()) {
            fail(at, "a chord is [beat, length above 0, [pitch, ...]] with an optional velocity");
        }
        std::vector<double> pitches;
        for (std::size_t p = 0; p < c[2].size(); ++p) {
            pitches.push_back(hertzOf(c[2][p], at + ".pitches[" + std::to_string(p) + "]"));
        }
        const double beat = beatOf(c, 0, pieceBeats, at + ".beat");
        const double length = lengthOf(c, 1, pieceBeats, at + ".length");
        const float velocity = velocityOf(c, 3, at + ".velocity");
        if (!broken) {
            // A held chord becomes one note per pitch, all with the same beat, length and
            // velocity.
            for (double hertz : pitches) {
                add(events, {beat, length, hertz, velocity}, at);
            }
            continue;
        }
        std::vector<double> cycle = pitches;
        if (order == "down") {
            cycle.assign(pitches.rbegin(), pitches.rend());
        } else if (order == "updown" && pitches.size() > 2) {
            // Appends the inner pitches in reverse, leaving out both ends so that neither sounds
            // twice in a row: C E G B becomes C E G B G E, then starts over. The size test is
            // needed because a single pitch would give an invalid range; with two there is nothing
            // to add.
            cycle.insert(cycle.end(), pitches.rbegin() + 1, pitches.rend() - 1);
        }
        // The small addition makes up for rounding: 0.3 / 0.1 comes out just below 3 and would
        // lose a step. A remainder is left silent: length 1 at rate 0.3 gives 3 steps covering 0.9
        // beats, and a chord shorter than the rate gives none.
        const auto steps = static_cast<long>(std::floor(length / rate + 1e-9));
        for (long s = 0; s < steps; ++s) {
            // The cycle restarts with each chord. At beat 4 and rate 0.25 with three pitches going
            // up, step 5 falls on beat 5.25 and takes pitch 5 % 3 = 2, the highest listed.
            add(events,
                {beat + static_cast<double>(s) * rate, rate, cycle[static_cast<std::size_t>(s) % cycle.size()],
                 velocity},
                at);
        }
    }
    return events;
}

// "x...x...": one character per STEP beats; x a hit, X an accent, . a rest.
std::vector<NoteEvent> readPattern(const json& track, const std::string& where) {
    // The caller has already checked that the key exists.
    if (!track["pattern"].is_string()) {
        fail(where + ".pattern", "expected a string of x, X and ., got " + kindOf(track["pattern"]));
    }
    const auto pattern = track["pattern"].get<std::string>();
    const double step = stepBeats(track, "step", 0.25, where);
    std::vector<NoteEvent> events;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == 'x' || c == 'X') {
            // The pitch stays 0 until readTrack fills it in. With a step of 0.25, an X at index 6
            // becomes a hit at beat 1.5, 0.25 beats long, with velocity 1.
            add(events, {static_cast<double>(i) * step, step, 0, c == 'X' ? 1.0f : 0.7f}, where + ".pattern");
        } else if (c != '.' && c != ' ' && c != '|') {
            fail(where + ".pattern", std::string("unknown step '") + c + "'");
        }
    }
    return events;
}

// The block plays from "from", again every "every" beats, until "to": counted before any of
// it is laid out, so a tiny "every" is refused rather than rendered for ever.
void placeBlock(const json& t, const std::vector<NoteEvent>& block, double pieceBeats, const std::string& where,
                Track& track) {
    const double from = within(t, "from", 0, where, 0, kUnbounded, "a beat, 0 or more");
    // The end is capped at the piece's length. If it does not lie after "from", the count below is
    // 0 and no note is placed.
    const double to = std::min(number(t, "to", pieceBeats, where), pieceBeats);
    // Zero stands for a block played once; it cannot come from the score, since stepBeats refuses
    // anything below 1/64.
    const double every = t.contains("every") ? stepBeats(t, "every", 1, where) : 0;
    // Rounded up because a last, partial repeat still plays: from 0 to 14 every 4 is 3.5, hence 4
    // rounds.
    const double repeats = to <= from ? 0 : every == 0 ? 1 : std::ceil((to - from) / every);
    // Multiplied as doubles, so a huge repeat count cannot overflow. Notes later cut off at "to"
    // are counted as well, which makes this an upper bound.
    if (repeats * static_cast<double>(block.size()) > static_cast<double>(kMaxNotesPerTrack)) {
        fail(where, "repeats its " + std::to_string(block.size()) + " notes " + text(repeats) +
                        " times: more than " + std::to_string(kMaxNotesPerTrack) + " notes");
    }
    for (double start = from; start < to; start += every) {
        for (const auto& note : block) {
            // Only the start of a note is held against "to"; a note that begins in time keeps its
            // full length. A negative beat moves it ahead of its round: -0.5 in the round starting
            // at 4 lands on 3.5.
            if (start + note.beat < to) {
                NoteEvent placed = note;
                placed.beat += start;
                track.notes.push_back(placed);
            }
        }
        // Without this a block that does not repeat would loop for ever, as start would not
        // advance.
        if (every == 0) {
            break;
        }
    }
}

Track readTrack(const json& t, double pieceBeats, const std::string& where) {
    if (!t.is_object()) {
        fail(where, "a track is an object");
    }
    requireKnownKeys(t, where,
                     {"instrument", "volume", "pan", "cutoff", "envelope", "delay", "pattern", "step", "pitch", "notes",
                      "chords", "rate", "order", "from", "to", "every"});
    Track track;
    // Read first, because the default envelope, the pattern rule and the breaking of chords depend
    // on it.
    track.instrument = instrumentNamed(t, where);
    track.volume = static_cast<float>(level(t, "volume", 0.8, where));
    // Out-of-range values are pulled in rather than refused: -3 becomes -1, fully left.
    track.pan = static_cast<float>(std::clamp(number(t, "pan", 0, where), -1.0, 1.0));
    track.cutoff = number(t, "cutoff", 0, where);
    track.envelope = defaultEnvelope(track.instrument);
    if (t.contains("envelope")) {
        const json& e = t["envelope"];
        const std::string at = where + ".envelope";
        requireKnownKeys(e, at, {"attack", "decay", "sustain", "release"});
        const std::string seconds = "seconds from 0 to " + text(kMaxEnvelopeSeconds);
        // Reads one of the envelope's times; the three share the same range and message.
        const auto time = [&](const char* key, double fallback) {
            return within(e, key, fallback, at, 0, kMaxEnvelopeSeconds, seconds);
        };
        // The fallbacks are the instrument's defaults set above, so a score that gives only
        // "release" keeps the other three.
        track.envelope = {time("attack", track.envelope.attack), time("decay", track.envelope.decay),
                          within(e, "sustain", track.envelope.sustain, at, 0, 1, "a level from 0 to 1"),
                          time("release", track.envelope.release)};
    }
    if (t.contains("delay")) {
        const json& d = t["delay"];
        const std::string at = where + ".delay";
        requireKnownKeys(d, at, {"beats", "feedback", "mix"});
        // Giving the object at all turns the echo on: its mix falls back to 0.3, while a track
        // without one keeps 0. Feedback is capped below 1 so that each repeat is quieter than the
        // one before.
        track.delay = {within(d, "beats", 0.75, at, kShortestStep, kMaxDelayBeats,
                              "beats from 1/64 to " + text(kMaxDelayBeats)),
                       static_cast<float>(std::clamp(number(d, "feedback", 0.35, at), 0.0, 0.95)),
                       static_cast<float>(std::clamp(number(d, "mix", 0.3, at), 0.0, 1.0))};
    }

    // Collects the notes with beats counted from the block's own start. A track may combine
    // pattern, notes and chords; each is appended to what is already there.
    std::vector<NoteEvent> block;
    if (t.contains("pattern")) {
        if (!isDrum(track.instrument) && track.instrument != Instrument::Noise) {
            fail(where + ".pattern", "patterns are for drums and noise; pitched tracks use notes or chords");
        }
        block = readPattern(t, where);
        const double hertz = t.contains("pitch") ? hertzOf(t["pitch"], where + ".pitch") : 0;
        // Runs while the block holds nothing but pattern hits, so the notes and chords added later
        // keep their own pitches.
        for (auto& hit : block) {
            hit.hertz = hertz;
        }
    }
    if (t.contains("notes")) {
        if (!t["notes"].is_array()) {
            fail(where + ".notes", "expected an array, got " + kindOf(t["notes"]));
        }
        const auto notes = readNotes(t["notes"], pieceBeats, where + ".notes");
        block.insert(block.end(), notes.begin(), notes.end());
    }
    if (t.contains("chords")) {
        if (!t["chords"].is_array()) {
            fail(where + ".chords", "expected an array, got " + kindOf(t["chords"]));
        }
        // Arpeggios always break their chords; any other track does when it gives a "rate".
        const bool broken = track.instrument == Instrument::Arp || t.contains("rate");
        const auto chords = readChords(t["chords"], t, broken, pieceBeats, where);
        block.insert(block.end(), chords.begin(), chords.end());
    }
    // A pattern made of rests alone also ends here, since it yields no notes.
    if (block.empty()) {
        fail(where, "has no pattern, notes or chords");
    }
    // The readers limit their own lists only; together they can exceed the limit, as with 60000
    // notes plus 60000 from chords.
    if (block.size() > kMaxNotesPerTrack) {
        fail(where, "makes more than " + std::to_string(kMaxNotesPerTrack) + " notes");
    }
    placeBlock(t, block, pieceBeats, where, track);
    return track;
}

// "C4", "F#2", "Bb3", "C-1": the MIDI note number, or nothing when NAME is no note name.
std::optional<int> midiOfName(std::string_view name) {
    // Semitones above the C of the same octave.
    static const std::map<char, int> steps{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    // Only capital letters are names. The size test guarantees that the character after the letter
    // can be read.
    if (name.size() < 2 || !steps.contains(name[0])) {
        return std::nullopt;
    }
    int semitone = steps.at(name[0]);
    std::size_t at = 1;
    if (name[at] == '#' || name[at] == 'b') {
        // The shift may cross an octave border, which the final sum handles: Cb4 is 60 - 1 = 59,
        // the same as B3.
        semitone += name[at] == '#' ? 1 : -1;
        ++at;
    }
    // Octaves -1 to 9 span MIDI 0 to 127; a longer number is no octave (and must not overflow).
    const std::string_view octave = name.substr(at);
    int value = 0;
    const auto [end, problem] = std::from_chars(octave.data(), octave.data() + octave.size(), value);
    // The end test refuses leftovers such as the x in "C4x". Two characters are enough for "-1";
    // octaves outside the MIDI range, such as 12, still pass and are refused by pitchHertz.
    if (octave.empty() || octave.size() > 2 || problem != std::errc() || end != octave.data() + octave.size()) {
        return std::nullopt;
    }
    // Octave -1 starts at 0, hence the + 1: C4 is 12 * 5 + 0 = 60 and F#2 is 12 * 3 + 6 = 42.
    return 12 * (value + 1) + semitone;
}

} // namespace

std::optional<double> pitchHertz(const json& pitch) {
    double midi = 0;
    // Fractions are kept, so 69.5 is a quarter tone above A4, about 452.9 Hz.
    if (pitch.is_number()) {
        midi = pitch.get<double>();
    } else if (pitch.is_string()) {
        const auto number = midiOfName(pitch.get_ref<const std::string&>());
        if (!number) {
            return std::nullopt;
        }
        midi = *number;
    } else {
        return std::nullopt;
    }
    // Applies to names as well as numbers: G9 is 127 and passes, G#9 is 128 and does not.
    if (midi < 0 || midi > 127) {
        return std::nullopt;
    }
    // Equal temperament around A4, which is MIDI 69: twelve semitones down, 57 gives 220 Hz.
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Score parseScore(const json& document) {
    if (!document.is_object()) {
        fail("score", "must be a JSON object");
    }
    requireKnownKeys(document, "score", {"tempo", "beatsPerBar", "beats", "bars", "loop", "gain", "seed", "tracks"});
    Score score;
    score.tempo = within(document, "tempo", 120, "score", kMinTempo, kMaxTempo,
                         "beats per minute from " + text(kMinTempo) + " to " + text(kMaxTempo));
    const double beatsPerBar = within(document, "beatsPerBar", 4, "score", 1, kMaxBeatsPerBar,
                                      "a whole number from 1 to " + std::to_string(kMaxBeatsPerBar));
    // Read as a double and tested, because the cast below would silently turn 3.5 into 3.
    if (beatsPerBar != std::floor(beatsPerBar)) {
        fail("score.beatsPerBar", "expected a whole number, got " + text(beatsPerBar));
    }
    score.beatsPerBar = static_cast<int>(beatsPerBar);
    // The two are equal when both keys are given or both are missing, and either case is an error.
    if (document.contains("beats") == document.contains("bars")) {
        fail("score", "give its length as either \"bars\" or \"beats\"");
    }
    // Bars need beatsPerBar, so it is read before this: 8 bars of 4 make 32 beats. The fallback of
    // 1 is never used, as the chosen key is known to exist.
    score.beats = document.contains("beats") ? positive(document, "beats", 1, "score")
                                             : positive(document, "bars", 1, "score") * score.beatsPerBar;
    // Must follow the tempo, which lengthSeconds divides by, and precede the tracks, whose beats
    // are bounded by this length. At 120 beats per minute the limit is 1200 beats.
    if (score.lengthSeconds() > kMaxScoreSeconds) {
        fail("score", "is longer than " + text(kMaxScoreSeconds / 60) + " minutes");
    }
    score.loop = boolean(document, "loop", false, "score");
    score.gain = static_cast<float>(level(document, "gain", 0.8, "score"));
    if (document.contains("seed")) {
        // The JSON parser stores whole numbers from 0 up as unsigned, so -1 and 1.5 are refused,
        // and the seed keeps all 64 bits instead of passing through a double.
        if (!document["seed"].is_number_unsigned()) {
            fail("score.seed", "expected a whole number, 0 or more, got " + kindOf(document["seed"]));
        }
        score.seed = document["seed"].get<std::uint64_t>();
    }
    // A pointer lets a missing key share the error for a wrong kind or count.
    const json* tracks = document.contains("tracks") ? &document["tracks"] : nullptr;
    if (!tracks || !tracks->is_array() || tracks->empty() || tracks->size() > kMaxTracks) {
        fail("score.tracks", "must be an array of 1 to " + std::to_string(kMaxTracks) + " tracks");
    }
    for (std::size_t i = 0; i < tracks->size(); ++i) {
        // The order of the document is kept and matters to the sound: renderTrack mixes the
        // track's index into its noise seed.
        score.tracks.push_back(readTrack((*tracks)[i], score.beats, "tracks[" + std::to_string(i) + "]"));
    }
    return score;
}

} // namespace corvalis_app
