/*
 * Turns a JSON level description into a Track and converts between beats, distances and speeds
 * along its path. parseTrack hands one reader and one error list to the read functions, which fill
 * the track section by section. Their order matters, because later sections are checked against or
 * computed from earlier ones: tempo, then turns, then ending, then script, then collectibles.
 * Problems are collected rather than thrown, and a track comes back only if the list has not
 * grown. loadTrackFile wraps this for a file on disk.
 */
#include "Track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "CollectiblePlaces.h"
#include "JsonFile.h"
#include "ObjectReader.h"
#include "TrackScript.h"
#include "TrackLimits.h"

namespace levelgen {
namespace {

using Json = nlohmann::json;

// Checks the whole array before copying, so a wrong count or a single entry that is not text
// leaves every display name as it was.
void readDisplayNames(ObjectReader& reader, Track& track) {
    const Json* names = reader.find("displayNames", true);
    if (!names) {
        return;
    }
    if (!names->is_array() || names->size() != track.displayNames.size() ||
        !std::all_of(names->begin(), names->end(), [](const Json& n) { return n.is_string(); })) {
        reader.fail("displayNames", "expected 5 texts, one per display language");
        return;
    }
    for (std::size_t i = 0; i < track.displayNames.size(); ++i) {
        track.displayNames[i] = (*names)[i].get<std::string>();
    }
}

// Must run before anything that calls lastBeat or distanceAt, since both convert beats with
// track.bpm.
void readMusic(ObjectReader& reader, Track& track) {
    if (const Json* music = reader.find("music", true)) {
        ObjectReader in(*music, reader.childPath("music"), reader.errors());
        in.text("clip", track.musicClip, true);
        in.number("bpm", track.bpm, true, within(kMinBpm, kMaxBpm),
                  "beats per minute from " + formatted(kMinBpm) + " to " + formatted(kMaxBpm));
    }
}

// Keeps the turns strictly rising, which later code relies on when it takes turns.back() as the
// last turn. It stops at the first bad beat, because the ones after it could not be judged against
// a wrong predecessor: [4, 8, 8, 12] reports turns[2] only.
void readTurns(ObjectReader& reader, Track& track) {
    const Json* turns = reader.find("turns", true);
    if (!turns) {
        return;
    }
    if (!turns->is_array()) {
        reader.fail("turns", "expected an array of beats");
        return;
    }
    // Tested before the loop, so an oversized array is refused with one message and no turn is
    // stored.
    if (turns->size() > kMaxTurns) {
        reader.fail("turns", "at most " + std::to_string(kMaxTurns) + " turns, not " + std::to_string(turns->size()));
        return;
    }
    // Starting at 0 makes the rising test also refuse a first turn at or before the start tap.
    double previous = 0;
    for (std::size_t i = 0; i < turns->size(); ++i) {
        const Json& beat = (*turns)[i];
        const std::string key = "turns[" + std::to_string(i) + "]";
        if (!beat.is_number() || !std::isfinite(beat.get<double>())) {
            reader.fail(key, "expected a beat number");
            return;
        }
        if (beat.get<double>() <= previous) {
            reader.fail(key, "beats must rise, and the first lies after beat 0 (the start tap)");
            return;
        }
        if (beat.get<double>() > lastBeat(track)) {
            reader.fail(key, "beat " + formatted(beat.get<double>()) + " is not " + withinTheLevel(track));
            return;
        }
        previous = beat.get<double>();
        track.turns.push_back(previous);
    }
}

// Without the key the track keeps its default pair, {0, 90, 0} and {0, 0, 0}. When given, both
// headings must be there; one alone is refused.
void readHeadings(ObjectReader& reader, Track& track) {
    const Json* headings = reader.find("headings", false);
    if (!headings) {
        return;
    }
    if (!headings->is_array() || headings->size() != 2) {
        reader.fail("headings", "expected two headings [[x, y, z], [x, y, z]]");
        return;
    }
    reader.vector((*headings)[0], "headings[0]", track.firstHeading);
    reader.vector((*headings)[1], "headings[1]", track.secondHeading);
}

void readGuides(ObjectReader& reader, Track& track) {
    const Json* guides = reader.find("guides", false);
    if (!guides) {
        return;
    }
    // A value that is not text matches none of the three kinds, so it ends in the same error as an
    // unknown word.
    const std::string kind = guides->is_string() ? guides->get<std::string>() : "";
    if (kind == "shown") {
        track.guides = GuideKind::Shown;
    } else if (kind == "automatic") {
        track.guides = GuideKind::Automatic;
    } else if (kind == "none") {
        track.guides = GuideKind::None;
    } else {
        reader.fail("guides", "expected \"shown\", \"automatic\" or \"none\"");
    }
}

// Runs after readTurns, because the ending and the road's end are measured against the last turn.
// Walls, decorations and ending are switched on by their key being present: "walls": {} gives a
// wall at every corner, 1.5 high and 0.5 thick. A rule is stored even if one of its fields failed;
// the logged error then makes parseTrack drop the whole track.
void readOptionalParts(ObjectReader& reader, Track& track) {
    std::vector<std::string>& errors = reader.errors();
    if (const Json* road = reader.find("road", false)) {
        ObjectReader in(*road, "road", errors);
        in.number("width", track.roadWidth, false, within(1.2, kMaxRoadSize),
                  "a width from 1.2 to " + formatted(kMaxRoadSize));
        in.number("height", track.roadHeight, false, above(0, kMaxRoadSize),
                  "a height above 0, at most " + formatted(kMaxRoadSize));
    }
    if (const Json* walls = reader.find("walls", false)) {
        WallRule rule;
        ObjectReader in(*walls, "walls", errors);
        // The layout counts tapped corners modulo this number, so 0 would divide by zero.
        in.number("every", rule.every, false, [](double v) { return v >= 1; }, "a whole number of corners, 1 or more");
        in.number("height", rule.height, false, above(0, kMaxRoadSize),
                  "a height above 0, at most " + formatted(kMaxRoadSize));
        in.number("thickness", rule.thickness, false, above(0, kMaxRoadSize),
                  "a thickness above 0, at most " + formatted(kMaxRoadSize));
        track.walls = rule;
    }
    if (const Json* decorations = reader.find("decorations", false)) {
        DecorationRule rule;
        ObjectReader in(*decorations, "decorations", errors);
        in.number("perSegment", rule.perSegment, false, within(0, kMaxDecorationsPerSegment),
                  "a whole number from 0 to " + std::to_string(kMaxDecorationsPerSegment));
        const std::string offset = "a distance from 0 to " + formatted(kMaxDecorationOffset);
        in.number("minOffset", rule.minOffset, false, within(0, kMaxDecorationOffset), offset);
        in.number("maxOffset", rule.maxOffset, false, within(0, kMaxDecorationOffset), offset);
        const std::string size = "a size above 0, at most " + formatted(kMaxDecorationSize);
        in.number("minSize", rule.minSize, false, above(0, kMaxDecorationSize), size);
        in.number("maxSize", rule.maxSize, false, above(0, kMaxDecorationSize), size);
        in.boolean("colliders", rule.colliders);
        in.number("seed", rule.seed, false, notNegative, "a whole number, 0 or more");
        // Compares the values after defaults are applied, so one key alone can fail: maxOffset 2
        // is refused while minOffset stays at 3. Equal bounds are fine and give a fixed offset or
        // size.
        if (rule.maxOffset < rule.minOffset || rule.maxSize < rule.minSize) {
            in.fail("", "the largest offset and size must not be below the smallest");
        }
        track.decorations = rule;
    }
    if (const Json* ending = reader.find("ending", false)) {
        EndingRule rule;
        ObjectReader in(*ending, "ending", errors);
        // With no turns the limit is 0, so the ending must still come after the start tap.
        const double lastTurn = track.turns.empty() ? 0 : track.turns.back();
        in.number("beat", rule.beat, true, [&](double v) { return v > lastTurn && v <= lastBeat(track); },
                  "a beat after the last turn, " + withinTheLevel(track));
        in.boolean("gate", rule.gate);
        const std::string seconds = "seconds from 0 to " + formatted(kMaxEndingSeconds);
        in.number("gateOpenSeconds", rule.gateOpenSeconds, false, within(0, kMaxEndingSeconds), seconds);
        in.number("winWaitSeconds", rule.winWaitSeconds, false, within(0, kMaxEndingSeconds), seconds);
        in.boolean("cameraStops", rule.cameraStops);
        track.ending = rule;
    }
    // The key is looked up first so that endBeat stays unset when absent, which lets roadEndBeat
    // work out the road's end itself. When given, it must lie past the ending, or past the last
    // turn if there is no ending: with an ending at beat 64, 64 is refused and 65 can pass.
    if (reader.find("endBeat", false)) {
        const double after = track.ending ? track.ending->beat : (track.turns.empty() ? 0 : track.turns.back());
        double beat = 0;
        reader.number("endBeat", beat, false, [&](double v) { return v > after && v <= lastBeat(track); },
                      "a beat after the last turn and the ending, " + withinTheLevel(track));
        track.endBeat = beat;
    }
    // Read straight into the track's camera, so keys left out keep their default values.
    if (const Json* camera = reader.find("camera", false)) {
        ObjectReader in(*camera, "camera", errors);
        in.vector("addPosition", track.camera.addPosition);
        in.vector("rotate", track.camera.rotate);
        in.number("distance", track.camera.distance, false, within(0, kMaxCameraDistance),
                  "a distance from 0 to " + formatted(kMaxCameraDistance));
        in.number("followSpeed", track.camera.followSpeed, false, within(0, kMaxFollowSpeed),
                  "a rate from 0 to " + formatted(kMaxFollowSpeed));
    }
}

// One collectible's place: a beat, written bare or as {"beat": B}, or {"distance": D} units
// along the path. ENTRY is the whole JSON object for kinds with more keys (mooncakes).
std::optional<PathSpot> readSpot(const Json& entry, const std::string& key, const Track& track,
                                 std::vector<std::string>& errors,
                                 const std::function<void(ObjectReader&)>& more = {}) {
    // A bare number has no room for further keys, so kinds that pass MORE must use the object
    // form.
    if (entry.is_number() && !more) {
        if (!std::isfinite(entry.get<double>()) || entry.get<double>() <= 0) {
            errors.push_back(key + ": expected a beat after 0 (the start tap)");
            return std::nullopt;
        }
        // Beats become distances here, so the speed changes must already be in the track; from
        // here on a collectible is known by its distance alone.
        return PathSpot{track.distanceAt(entry.get<double>()), key};
    }
    if (!entry.is_object()) {
        errors.push_back(key + (more ? ": expected {\"beat\": B, ...} or {\"distance\": D, ...}"
                                     : ": expected a beat, {\"beat\": B} or {\"distance\": D}"));
        return std::nullopt;
    }
    // The list is shared with the entries read before, so only growth from this count means that
    // this entry failed.
    const std::size_t before = errors.size();
    // -1 stands for a key not given; it cannot clash with a real value, since both must be above
    // 0.
    double beat = -1;
    double distance = -1;
    {
        ObjectReader in(entry, key, errors);
        in.number("beat", beat, false, positive, "a beat after 0 (the start tap)");
        in.number("distance", distance, false, positive, "a distance along the path, above 0");
        if (more) {
            more(in);
        }
    }
    // The two sides are equal when both keys are given or neither is, and both cases are errors.
    // It is skipped if a field already failed, so a beat of -3 is not also reported as missing.
    if ((beat > 0) == (distance > 0) && errors.size() == before) {
        errors.push_back(key + ": give either \"beat\" or \"distance\"");
    }
    if (errors.size() != before) {
        return std::nullopt;
    }
    return PathSpot{beat > 0 ? track.distanceAt(beat) : distance, key};
}

void readCollectibles(ObjectReader& reader, Track& track) {
    std::vector<std::string>& errors = reader.errors();
    Collectibles& out = track.collectibles;
    // Makes the callback that fills one list. A bad entry is logged and left out while reading
    // goes on, so one run can report problems in several entries.
    const auto spots = [&](std::vector<PathSpot>& list) {
        return [&](const Json& entry, const std::string& key) {
            if (auto spot = readSpot(entry, key, track, errors)) {
                list.push_back(*spot);
            }
        };
    };
    readList(reader, "checkpoints", spots(out.checkpoints));
    readList(reader, "crowns", spots(out.crowns));
    readList(reader, "diamonds", spots(out.diamonds));
    readList(reader, "tokens", spots(out.tokens));
    if (out.crowns.size() > 3) {
        reader.fail("crowns", "at most 3 crowns, one for each crown icon; there are " +
                                  std::to_string(out.crowns.size()));
    }
    // Maps each id to the key that used it first, so a clash can name both entries.
    std::map<int, std::string> ids;
    readList(reader, "mooncakes", [&](const Json& entry, const std::string& key) {
        int id = 0;
        // The id is read inside readSpot's own error count, so a missing or bad id rejects the
        // entry just as a bad place does.
        auto spot = readSpot(entry, key, track, errors, [&](ObjectReader& in) {
            in.number("id", id, true, [](double v) { return v >= 1; }, "a whole number, 1 or more");
        });
        if (!spot) {
            return;
        }
        // emplace leaves an existing entry alone, so a third mooncake with the same id is still
        // told about the first. An entry that failed above never claims its id.
        if (const auto [first, fresh] = ids.emplace(id, key); !fresh) {
            errors.push_back(key + ".id: " + std::to_string(id) + " is " + first->second +
                             "'s already: every mooncake has an id of its own");
            return;
        }
        out.mooncakes.push_back({*spot, id});
    });
}

} // namespace

// A change counts from its own beat on: with speed 3 and a change to 4 at beat 16, beat 15.9 gives
// 3 and beat 16 gives 4. The last match wins, so the changes must be in beat order.
float Track::speedAt(double beat) const {
    float now = speed;
    for (const SpeedChange& change : speedChanges) {
        if (change.beat <= beat) {
            now = change.speed;
        }
    }
    return now;
}

// Adds up the stretches of constant speed before the beat, then the part since the last change. At
// 120 BPM, speed 3 and a change to 4 at beat 16, beat 20 gives 8 s x 15 + 2 s x 20 = 160 units. It
// needs the changes in beat order, since it stops at the first one not before the beat.
double Track::distanceAt(double beat) const {
    double distance = 0;
    double from = 0;
    float now = speed;
    for (const SpeedChange& change : speedChanges) {
        if (change.beat >= beat) {
            break;
        }
        distance += now * 5.0 * secondsAt(change.beat - from);
        from = change.beat;
        now = change.speed;
    }
    return distance + now * 5.0 * secondsAt(beat - from);
}

// The inverse of distanceAt: finds the stretch that holds the distance, then converts the rest at
// that stretch's speed. In the example there, 160 lies past the change at 120 units, so the result
// is 16 + 40 / 20 x 120 / 60 = beat 20. It divides by the speed, which must not be 0.
double Track::beatAtDistance(double distance) const {
    double from = 0;
    float now = speed;
    for (const SpeedChange& change : speedChanges) {
        if (distanceAt(change.beat) >= distance) {
            break;
        }
        from = change.beat;
        now = change.speed;
    }
    return from + (distance - distanceAt(from)) / (now * 5.0) * bpm / 60.0;
}

float Track::topSpeed() const {
    float top = speed;
    for (const SpeedChange& change : speedChanges) {
        top = std::max(top, change.speed);
    }
    return top;
}

// The level's time limit in beats, so it grows with the tempo: at 120 BPM it is twice
// kMaxLevelSeconds.
double lastBeat(const Track& track) { return kMaxLevelSeconds * track.bpm / 60.0; }

// The tail of an error message, worded to follow both "beat 900 is not" and "a beat after the last
// turn,".
std::string withinTheLevel(const Track& track) {
    return "within the " + formatted(kMaxLevelSeconds / 60) + " minutes a level may last (beat " +
           formatted(lastBeat(track)) + " at " + formatted(track.bpm) + " BPM)";
}

// ERRORS may already hold entries from the caller; success is judged by whether the list grew, not
// by whether it is empty.
std::optional<Track> parseTrack(const Json& json, std::vector<std::string>& errors) {
    const std::size_t before = errors.size();
    Track track;
    {
        ObjectReader reader(json, "", errors);
        reader.text("name", track.name, true);
        reader.text("recordKey", track.recordKey, true);
        readDisplayNames(reader, track);
        reader.number("speed", track.speed, false, within(kMinSpeed, kMaxSpeed),
                      "a speed factor from " + formatted(kMinSpeed) + " to " + formatted(kMaxSpeed));
        // Narrower corners punish a tap that is only a frame or two off the beat.
        reader.number("timingWindowMs", track.timingWindowMs, false, within(40, kMaxTimingWindowMs),
                      "milliseconds from 40 to " + formatted(kMaxTimingWindowMs));
        readMusic(reader, track);
        readTurns(reader, track);
        readHeadings(reader, track);
        readGuides(reader, track);
        reader.boolean("challenge", track.challenge);
        readOptionalParts(reader, track);
        // Before the collectibles: a speed change moves what stands at a beat.
        readScript(reader, track);
        readCollectibles(reader, track);
    }
    // These checks work on the finished path, so they wait until every field was read without
    // error. Both run even if the first finds problems, so their messages arrive together.
    if (errors.size() == before) {
        // Where a collectible may stand depends on the whole path: check once it is known.
        for (auto& problem : checkCollectiblePlaces(track)) {
            errors.push_back(std::move(problem));
        }
        for (auto& problem : checkScript(track)) {
            errors.push_back(std::move(problem));
        }
    }
    // Counted again, because the two checks above can add problems of their own.
    if (errors.size() != before) {
        return std::nullopt;
    }
    return track;
}

std::optional<Track> loadTrackFile(const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::string unreadable;
    const auto json = readJsonFile(file, unreadable);
    if (!json) {
        errors.push_back(file.string() + ": " + unreadable);
        return std::nullopt;
    }
    // A list of its own lets each problem be prefixed with the file's path without touching what
    // the caller already had in ERRORS.
    std::vector<std::string> problems;
    auto track = parseTrack(*json, problems);
    for (const auto& problem : problems) {
        errors.push_back(file.string() + ": " + problem);
    }
    return track;
}

} // namespace levelgen
