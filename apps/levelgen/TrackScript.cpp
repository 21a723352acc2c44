/*
 * Reads the scenery, triggers and secondary lines of a track description into a Track, then checks
 * them against each other and against the path. readScript goes first and derives course and speed
 * changes from the triggers, which the later checks and the path rely on. It needs the track's
 * general settings in place, since secondary lines take their speed and latest beat from them.
 * Problems are gathered as messages rather than stopping at the first, but checkScript resolves
 * references only once its other checks have found nothing.
 */
#include "TrackScript.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "ScriptValues.h"
#include "TrackLayout.h"
#include "TrackPath.h"

namespace levelgen {
namespace {

using Json = nlohmann::json;

// Component defaults the path depends on, as the components give them.
constexpr float kSpeedChangerDefault = 2.4f;
constexpr platform::Vec3 kEndForwardDefault{0, 45, 0};

std::string vecText(platform::Vec3 v) {
    return "[" + formatted(v.x) + ", " + formatted(v.y) + ", " + formatted(v.z) + "]";
}

// These names are taken by the level itself, so checkNames refuses them for scenery and secondary
// lines.
bool isLevelObject(const std::string& name) {
    return name == levelObjects::Line || name == levelObjects::Camera || name == levelObjects::CameraRig ||
           name == levelObjects::Sun;
}

void readPlacement(ObjectReader& in, Placement& place) {
    // Starts below 0 so that a value above 0 shows that a beat was given.
    double beat = -1;
    in.number("beat", beat, false, positive, "a beat after 0 (the start tap)");
    platform::Vec3 position{};
    const bool absolute = in.find("position", false) != nullptr;
    in.vector("position", position);
    in.vector("offset", place.offset);
    // Equal means both were given or neither: a beat of 8 with a position gives true == true, and
    // an empty entry gives false == false. Exactly one of them must be there.
    if ((beat > 0) == absolute) {
        in.fail("", "give either \"beat\" (with an optional \"offset\") or \"position\"");
    }
    if (beat > 0) {
        place.beat = beat;
    } else if (absolute) {
        // A fixed position is kept in the offset with the beat left empty. The empty beat is what
        // marks the place as not tied to the path, and checkBeats passes over it.
        place.offset = position;
    }
}

// Reads one object and, by calling itself, its children to any depth. A child has no beat, only a
// position kept as its offset. The object is returned even when a key was wrong; the messages in
// errors are what tell the caller.
ScenerySpec readScenery(const Json& entry, const std::string& key, bool child, std::vector<std::string>& errors) {
    ScenerySpec spec;
    spec.key = key;
    ObjectReader in(entry, key, errors);
    in.text("name", spec.name, true);
    if (child) {
        in.vector("position", spec.place.offset);
    } else {
        readPlacement(in, spec.place);
    }
    in.vector("rotation", spec.rotation);
    in.vector("scale", spec.scale);
    if (const Json* mesh = in.find("mesh", false)) {
        // An empty string given here means no mesh, while a missing key leaves the default of the
        // spec untouched.
        spec.mesh = mesh->is_string() ? mesh->get<std::string>() : "";
        if (!mesh->is_string()) {
            in.fail("mesh", "expected a mesh name or path, or \"\" for none");
        }
    }
    in.text("material", spec.material, false);
    in.text("template", spec.templatePath, false);
    in.text("tag", spec.tag, false);
    in.boolean("active", spec.active);
    in.boolean("collider", spec.collider);
    if (const Json* components = in.find("components", false)) {
        if (components->is_array()) {
            // Kept as raw JSON: references inside are resolved only in checkScript, once every
            // object that could be named has been read.
            spec.components = *components;
        } else {
            in.fail("components", "expected an array of components, as the scene format writes them");
        }
    }
    readList(in, "children", [&](const Json& childEntry, const std::string& childKey) {
        spec.children.push_back(readScenery(childEntry, childKey, true, errors));
    });
    // The three keys are refused rather than ignored, so a description cannot ask for something
    // the copy would not show.
    if (!spec.templatePath.empty() && (!spec.material.empty() || !spec.components.empty() || !spec.children.empty())) {
        in.fail("template", "a copy of a template takes its look, components and children from it");
    }
    return spec;
}

// Appends one trigger in the order of the description. Its fields stay raw JSON here; readCourse
// later picks out those that bend the path or change the speed.
void readTrigger(const Json& entry, const std::string& key, Track& track, std::vector<std::string>& errors) {
    TriggerSpec spec;
    spec.key = key;
    ObjectReader in(entry, key, errors);
    in.number("beat", spec.beat, true, positive, "a beat after 0 (the start tap)");
    in.text("type", spec.type, true);
    in.text("name", spec.name, false);
    if (const Json* fields = in.find("fields", false)) {
        if (fields->is_object()) {
            spec.fields = *fields;
        } else {
            in.fail("fields", "expected an object of the component's fields");
        }
    }
    in.vector("offset", spec.offset);
    // The size stays unset when the key is missing, which keeps "not given" apart from a size that
    // was given.
    if (in.find("size", false)) {
        platform::Vec3 size{};
        in.vector("size", size);
        if (size.x <= 0 || size.y <= 0 || size.z <= 0) {
            in.fail("size", "expected [x, y, z], each above 0");
        }
        spec.size = size;
    }
    if (spec.name.empty()) {
        // The number counts all triggers read so far, not those of this type: a JumpTrigger read
        // third is named "JumpTrigger 2". Generated names therefore differ from each other, though
        // a name written by hand can still clash, which checkNames reports.
        spec.name = spec.type + " " + std::to_string(track.triggers.size());
    }
    track.triggers.push_back(std::move(spec));
}

void readBeats(ObjectReader& in, const std::string& key, double after, std::vector<double>& out) {
    readList(in, key, [&](const Json& beat, const std::string& entryKey) {
        // Each beat must be above the last accepted one, or above AFTER for the first. A refused
        // beat is not stored, so with AFTER at 4 the list 6, 5, 8 reports only the 5, and the 8 is
        // compared with 6.
        const double previous = out.empty() ? after : out.back();
        if (!beat.is_number() || beat.get<double>() <= previous) {
            in.errors().push_back(entryKey + ": expected a beat after " + formatted(previous) +
                                  " (beats rise, after the start)");
            return;
        }
        out.push_back(beat.get<double>());
    });
}

// The keys are read in order of time, because each bounds the next: the turns must follow
// startBeat, and endBeat must follow the last turn.
void readSecondaryLine(const Json& entry, const std::string& key, Track& track, std::vector<std::string>& errors) {
    SecondaryLineSpec spec;
    spec.key = key;
    // Set before the reading, so a line without a speed of its own runs at the track's.
    spec.speed = track.speed;
    ObjectReader in(entry, key, errors);
    in.text("name", spec.name, true);
    in.number("startBeat", spec.startBeat, true, positive, "a beat after 0 (the start tap)");
    // A line without an offset is dropped at once and its remaining keys are not looked at.
    if (!in.find("offset", true)) {
        return;
    }
    in.vector("offset", spec.offset);
    in.number("speed", spec.speed, false, within(kMinSpeed, kMaxSpeed),
              "a speed factor from " + formatted(kMinSpeed) + " to " + formatted(kMaxSpeed));
    if (const Json* headings = in.find("headings", false)) {
        if (!headings->is_array() || headings->size() != 2) {
            in.fail("headings", "expected two headings [[x, y, z], [x, y, z]]");
        } else {
            in.vector((*headings)[0], "headings[0]", spec.firstHeading);
            in.vector((*headings)[1], "headings[1]", spec.secondHeading);
        }
    }
    readBeats(in, "turns", spec.startBeat, spec.turns);
    const double lastTurn = spec.turns.empty() ? spec.startBeat : spec.turns.back();
    // Strictly after the last turn, so the last leg has a length: with a start at 8 and turns at
    // 12 and 16, an end at 16 is refused.
    in.number("endBeat", spec.endBeat, true, [&](double v) { return v > lastTurn && v <= lastBeat(track); },
              "a beat after its start and its last turn, " + withinTheLevel(track));
    in.boolean("road", spec.road);
    in.boolean("revivalUseTapers", spec.revivalUseTapers);
    in.text("tail", spec.tail, false);
    track.secondaryLines.push_back(std::move(spec));
}

// A field of a trigger the path depends on: its vector, or DEFAULT when not given.
platform::Vec3 vectorField(const TriggerSpec& trigger, const char* name, platform::Vec3 fallback,
                           std::vector<std::string>& errors) {
    if (!trigger.fields.contains(name)) {
        return fallback;
    }
    // Only this field: the others are the scene checker's to judge.
    const Json alone{{name, trigger.fields[name]}};
    ObjectReader in(alone, trigger.key + ".fields", errors);
    // The parameter is a copy that serves as both default and result: reading writes over it, and
    // the caller's value stays as it was.
    in.vector(name, fallback);
    return fallback;
}

// The triggers that change the line's course and speed, so the road can follow.
void readCourse(Track& track, std::vector<std::string>& errors) {
    // Other trigger types leave the path alone and are passed over.
    for (const TriggerSpec& trigger : track.triggers) {
        const std::string fields = trigger.key + ".fields";
        if (trigger.type == "SetLineTurn" || trigger.type == "EndTurn") {
            CourseChange change;
            change.key = trigger.key;
            change.beat = trigger.beat;
            change.endTurn = trigger.type == "EndTurn";
            if (change.endTurn) {
                change.forward = vectorField(trigger, "EndForward", kEndForwardDefault, errors);
                // An EndTurn has a single heading for all three, and turning goes off with it, so
                // checkTurnsAgainstCourse refuses any tap turn that comes later.
                change.turn1 = change.turn2 = change.forward;
                change.enableTurn = false;
            } else {
                // Each field that is missing keeps the value a fresh CourseChange starts with.
                change.forward = vectorField(trigger, "Forward", change.forward, errors);
                change.turn1 = vectorField(trigger, "NewTurnFoward1", change.turn1, errors);
                change.turn2 = vectorField(trigger, "NewTurnFoward2", change.turn2, errors);
                if (const auto enable = trigger.fields.find("EnableLineTurning"); enable != trigger.fields.end()) {
                    // Only a literal false switches turning off; a value of another type counts as
                    // on here.
                    change.enableTurn = !enable->is_boolean() || enable->get<bool>();
                }
            }
            track.courseChanges.push_back(change);
        } else if (trigger.type == "SpeedChanger") {
            // A SpeedChanger without a Speed field still changes the speed, to the component's
            // default.
            float speed = kSpeedChangerDefault;
            if (trigger.fields.contains("Speed")) {
                const Json alone{{"Speed", trigger.fields["Speed"]}};
                ObjectReader in(alone, fields, errors);
                in.number("Speed", speed, false, within(kMinSpeed, kMaxSpeed),
                          "a speed factor from " + formatted(kMinSpeed) + " to " + formatted(kMaxSpeed));
            }
            track.speedChanges.push_back({trigger.beat, speed});
        }
    }
    const auto byBeat = [](const auto& a, const auto& b) { return a.beat < b.beat; };
    // The checks below and the path expect changes in order of beat, while triggers may be written
    // in any order. Stable sorting leaves triggers on the same beat as the description lists them,
    // so the later one has the last word on the heading.
    std::stable_sort(track.courseChanges.begin(), track.courseChanges.end(), byBeat);
    std::stable_sort(track.speedChanges.begin(), track.speedChanges.end(), byBeat);
}

// Every name a reference may give is one object's: scenery, secondary lines and the level's own.
void checkNames(const Track& track, std::vector<std::string>& errors) {
    // Maps each name to the key that claimed it first, so a clash can name both sides.
    std::map<std::string, std::string> owners;
    const auto claim = [&](const std::string& name, const std::string& key) {
        if (name.find('/') != std::string::npos) {
            errors.push_back(key + ".name: \"" + name + "\" may not hold a '/'");
        } else if (isLevelObject(name)) {
            // A refused name is not entered as an owner, so a second use of it gets this same
            // message and not one about a duplicate.
            errors.push_back(key + ".name: \"" + name + "\" is the level's own object");
        } else if (const auto [first, fresh] = owners.emplace(name, key); !fresh) {
            errors.push_back(key + ".name: \"" + name + "\" is " + first->second + "'s already");
        }
    };
    // Children are visited too, so a name must be unique across the whole tree and not just among
    // siblings.
    forEachScenery(track.scenery, [&](const ScenerySpec& spec, const std::string&) { claim(spec.name, spec.key); });
    for (const SecondaryLineSpec& spec : track.secondaryLines) {
        claim(spec.name, spec.key);
    }
    // Triggers have a map of their own: a trigger may share its name with a piece of scenery, but
    // not with another trigger.
    std::map<std::string, std::string> triggerNames;
    for (const TriggerSpec& spec : track.triggers) {
        if (spec.name.find('/') != std::string::npos) {
            errors.push_back(spec.key + ".name: \"" + spec.name + "\" may not hold a '/'");
        } else if (const auto [first, fresh] = triggerNames.emplace(spec.name, spec.key); !fresh) {
            errors.push_back(spec.key + ".name: \"" + spec.name + "\" is " + first->second + "'s already");
        }
    }
}

// Tests every heading the line or a secondary line can take, from the track's own pair to those
// brought in by triggers, and names the key that each came from.
void checkHeadings(const Track& track, std::vector<std::string>& errors) {
    const auto check = [&](platform::Vec3 heading, const std::string& key) {
        if (auto problem = headingProblem(heading)) {
            errors.push_back(key + ": " + *problem);
        }
    };
    check(track.firstHeading, "headings[0]");
    check(track.secondHeading, "headings[1]");
    for (const SecondaryLineSpec& line : track.secondaryLines) {
        check(line.firstHeading, line.key + ".headings[0]");
        check(line.secondHeading, line.key + ".headings[1]");
    }
    for (const CourseChange& change : track.courseChanges) {
        const std::string fields = change.key + ".fields.";
        // All three headings of an EndTurn are the same, so one test avoids three messages for one
        // mistake.
        if (change.endTurn) {
            check(change.forward, fields + "EndForward");
        } else {
            check(change.forward, fields + "Forward");
            check(change.turn1, fields + "NewTurnFoward1");
            check(change.turn2, fields + "NewTurnFoward2");
        }
    }
}

// A tap turns the line only while its turning is on, and never where a trigger turns it.
void checkTurnsAgainstCourse(const Track& track, std::vector<std::string>& errors) {
    for (std::size_t i = 0; i < track.turns.size(); ++i) {
        const double beat = track.turns[i];
        const std::string key = "turns[" + std::to_string(i) + "]";
        // Ends up as the latest change before this turn, because the changes are sorted by beat
        // and each earlier one overwrites the last.
        const CourseChange* before = nullptr;
        for (const CourseChange& change : track.courseChanges) {
            // Beats are doubles, so nearly equal ones count as the same moment; the trigger would
            // set the heading there and the tap would have no clear effect.
            if (std::abs(change.beat - beat) < 1e-9) {
                errors.push_back(key + ": beat " + formatted(beat) + " is where " + change.key +
                                 " turns the line already");
            } else if (change.beat < beat) {
                before = &change;
            }
        }
        // Only the latest change matters: if one at beat 16 switches turning off and one at beat
        // 32 switches it on, a turn at 20 is refused and a turn at 40 is fine.
        if (before && !before->enableTurn) {
            errors.push_back(key + ": beat " + formatted(beat) + " comes after " + before->key + " (" +
                             (before->endTurn ? "EndTurn" : "SetLineTurn") + " at beat " +
                             formatted(before->beat) + ") switched the line's turning off");
        }
    }
}

// A line in the air cannot turn: a jump keeps clear of the turns.
void checkJumps(const Track& track, std::vector<std::string>& errors) {
    for (const TriggerSpec& trigger : track.triggers) {
        // A jump whose power is missing or not a number is passed over, since its flight cannot be
        // worked out from the description.
        if (trigger.type != "JumpTrigger" || !trigger.fields.contains("JumpPower") ||
            !trigger.fields["JumpPower"].is_number()) {
            continue;
        }
        const double power = trigger.fields["JumpPower"].get<double>();
        // Rising and falling back to the same height takes 2 x power / gravity seconds; 0.1 s is
        // added as a margin and the sum is turned into beats. Power 4.9 at 120 bpm gives (1 + 0.1)
        // x 2 = 2.2 beats, so a jump at beat 10 lands at about 12.2. A negative power counts as 0.
        const double landing = trigger.beat + (2 * std::max(power, 0.0) / kGravity + 0.1) * track.bpm / 60.0;
        for (std::size_t i = 0; i < track.turns.size(); ++i) {
            // Both ends belong to the flight, so a turn on the jump's own beat is refused too.
            if (track.turns[i] >= trigger.beat && track.turns[i] <= landing) {
                errors.push_back(trigger.key + ": the line is in the air from beat " + formatted(trigger.beat) +
                                 " to about " + formatted(std::round(landing * 100) / 100) + ", where it cannot turn, but turns[" +
                                 std::to_string(i) + "] is at beat " + formatted(track.turns[i]));
            }
        }
    }
}

void checkBeats(const Track& track, std::vector<std::string>& errors) {
    // Worked out once from the whole track; a beat exactly at the road's end is still allowed.
    const double end = roadEndBeat(track);
    const auto onRoad = [&](double beat, const std::string& key) {
        if (beat > end) {
            errors.push_back(key + ": beat " + formatted(beat) + " lies past the road's end at beat " +
                             formatted(end));
        }
    };
    for (const TriggerSpec& trigger : track.triggers) {
        onRoad(trigger.beat, trigger.key + ".beat");
    }
    // The top level is enough, because children never carry a beat.
    for (const ScenerySpec& spec : track.scenery) {
        if (spec.place.beat) {
            onRoad(*spec.place.beat, spec.key + ".beat");
        }
    }
    for (const SecondaryLineSpec& line : track.secondaryLines) {
        // Only the start is tested here; the end beat was already held to the level's last beat
        // when the line was read.
        onRoad(line.startBeat, line.key + ".startBeat");
    }
}

} // namespace

// Visits each object before its children and hands over its path from the top, such as
// "Tower/Roof/Flag". Names may hold no '/', which checkNames enforces, so such a path splits in
// only one way.
void forEachScenery(const std::vector<ScenerySpec>& scenery,
                    const std::function<void(const ScenerySpec&, const std::string&)>& visit,
                    const std::string& parentPath) {
    for (const ScenerySpec& spec : scenery) {
        const std::string path = parentPath.empty() ? spec.name : parentPath + "/" + spec.name;
        visit(spec, path);
        forEachScenery(spec.children, visit, path);
    }
}

// Returns nothing for a usable heading, otherwise a sentence without a key, which the caller puts
// in front. Yaw 180 is reported as -z, yaw 225 as -x and -z.
std::optional<std::string> headingProblem(platform::Vec3 heading) {
    // Sine and cosine of angles such as 90 degrees come out a hair off 0; without this margin a
    // heading straight along an axis could be refused.
    constexpr double kSlack = 1e-4;
    const Point direction = headingDirection(heading);
    std::string toward;
    if (direction.x < -kSlack) {
        toward = "-x";
    }
    if (direction.z < -kSlack) {
        toward += (toward.empty() ? "" : " and ") + std::string("-z");
    }
    // With no backward part found, x and z are both at least -kSlack; if neither is above kSlack,
    // the heading has no run along the ground, as with a pitch of 90.
    if (toward.empty() && direction.x <= kSlack && direction.z <= kSlack) {
        toward = "straight up or down";
    }
    if (toward.empty()) {
        return std::nullopt;
    }
    return vecText(heading) + " runs toward " + toward +
           "; every heading runs toward +x or +z (guides, checkpoints and markers count a line as past them "
           "once both its x and z have reached them)";
}

// Lists are read first and the course last, because the course changes are taken from the finished
// list of triggers.
void readScript(ObjectReader& reader, Track& track) {
    std::vector<std::string>& errors = reader.errors();
    readList(reader, "scenery", [&](const Json& entry, const std::string& key) {
        track.scenery.push_back(readScenery(entry, key, false, errors));
    });
    readList(reader, "triggers", [&](const Json& entry, const std::string& key) { readTrigger(entry, key, track, errors); });
    readList(reader, "secondaryLines",
             [&](const Json& entry, const std::string& key) { readSecondaryLine(entry, key, track, errors); });
    readCourse(track, errors);
}

std::vector<std::string> checkScript(const Track& track) {
    std::vector<std::string> errors;
    checkNames(track, errors);
    checkHeadings(track, errors);
    checkTurnsAgainstCourse(track, errors);
    checkJumps(track, errors);
    checkBeats(track, errors);
    // Resolving needs names that are unique and beats that lie on the road, so it waits until
    // those hold; otherwise one mistake could bring a string of follow-up messages.
    if (!errors.empty()) {
        return errors;
    }
    // Resolving every reference and place finds those that name nothing.
    const ScriptValues values(track);
    for (const TriggerSpec& trigger : track.triggers) {
        // Run here for its errors alone; the track itself is const and keeps its raw fields.
        values.resolve(trigger.fields, trigger.key + ".fields", errors);
    }
    // Components of children are resolved as well, each reported under its own object's key.
    forEachScenery(track.scenery, [&](const ScenerySpec& spec, const std::string&) {
        values.resolve(spec.components, spec.key + ".components", errors);
    });
    return errors;
}

} // namespace levelgen
