/*
 * Checks how a track description becomes a level, from parsing its script to the scene objects and
 * the road that come out. The tests begin with the small track of scriptedTrack, change some keys,
 * and pass it through parseTrack. They then read either the errors or the result of
 * makeLevelScene, makeTrackScene or layOutTrack. The expected positions are worked out by hand
 * from that track's tempo and speed, so changing its numbers moves nearly all of them. The helpers
 * child and componentOf return pointers into the scene, which must outlive them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "LevelScene.h"
#include "TrackLayout.h"

namespace {

using levelgen::Point;
using Json = nlohmann::json;

// 120 BPM at speed 2: 10 units a second, 5 a beat. Turns at beats 4 and 8.
Json scriptedTrack() {
    // The error cases count on this layout: Pillar is scenery[0], Lamp is scenery[1] with Bulb as
    // its child, and the turns are turns[0] and turns[1]. The line starts along +x, turns to +z at
    // beat 4 and back at beat 8, and the road ends at beat 12, four beats after the last turn.
    return {{"name", "S"},
            {"recordKey", "S"},
            {"displayNames", {"a", "b", "c", "d", "e"}},
            {"speed", 2},
            {"music", {{"clip", "music/demo.ogg"}, {"bpm", 120}}},
            {"turns", {4, 8}},
            {"scenery", {{{"name", "Pillar"}, {"beat", 2}, {"offset", {0, 1, 3}}},
                         {{"name", "Lamp"}, {"position", {1, 8, 2}}, {"mesh", ""},
                          {"children", {{{"name", "Bulb"}, {"position", {0, -1, 0}}, {"mesh", "sphere"}}}}}}},
            {"triggers", Json::array()}};
}

std::optional<levelgen::Track> parse(const Json& json, std::vector<std::string>& errors) {
    return levelgen::parseTrack(json, errors);
}

// For tests that need a valid track. If parsing fails, the first error is recorded and an empty
// track returned, so the test goes on and may report further failures that follow from this one.
levelgen::Track parsed(const Json& json) {
    std::vector<std::string> errors;
    auto track = parse(json, errors);
    EXPECT_TRUE(track.has_value()) << (errors.empty() ? "" : errors.front());
    return track.value_or(levelgen::Track{});
}

// The assertion guards the indexing below, but it leaves just this helper: the calling test
// carries on after a value that is no triple.
void expectVec(const Json& actual, Point expected) {
    ASSERT_TRUE(actual.is_array() && actual.size() == 3) << actual;
    EXPECT_NEAR(actual[0].get<double>(), expected.x, 1e-4) << actual;
    EXPECT_NEAR(actual[1].get<double>(), expected.y, 1e-4) << actual;
    EXPECT_NEAR(actual[2].get<double>(), expected.z, 1e-4) << actual;
}

// Searches the direct children of the top objects named GROUP, not deeper ones, so Bulb has to be
// reached through Lamp. Returns null when nothing matches.
const Json* child(const Json& scene, const std::string& group, const std::string& name) {
    for (const Json& object : scene["objects"]) {
        if (object.value("name", "") == group) {
            for (const Json& entry : object["children"]) {
                if (entry.value("name", "") == name) {
                    return &entry;
                }
            }
        }
    }
    return nullptr;
}

// Gives the first component of the type, or null if the object has none. The object must have a
// components key, since a const lookup does not create it.
const Json* componentOf(const Json& object, const std::string& type) {
    for (const Json& component : object["components"]) {
        if (component["type"] == type) {
            return &component;
        }
    }
    return nullptr;
}

TEST(TrackScriptTest, BadScriptsNameTheKey) {
    const Json setTurn = {{"beat", 6}, {"type", "SetLineTurn"}};
    // Pairs a change that spoils the track with a part of the error it must cause. A yaw of 0 runs
    // along +z and 90 along +x, so 180 runs toward -z and 270 toward -x. A yaw of 135 still gains
    // x and is refused for -z alone, while 200 loses both. A pitch of 90 leaves no direction along
    // the ground at all.
    const std::vector<std::pair<std::function<void(Json&)>, std::string>> cases = {
        // Every heading runs toward +x or +z.
        {[](Json& j) { j["headings"] = {{0, 90, 0}, {0, 180, 0}}; }, "headings[1]: [0, 180, 0] runs toward -z"},
        {[](Json& j) { j["headings"] = {{0, -90, 0}, {0, 0, 0}}; }, "headings[0]: [0, -90, 0] runs toward -x"},
        {[](Json& j) { j["headings"] = {{90, 0, 0}, {0, 0, 0}}; }, "headings[0]: [90, 0, 0] runs toward straight"},
        {[&](Json& j) { j["triggers"] = {{{"beat", 6}, {"type", "SetLineTurn"}, {"fields", {{"Forward", {0, 270, 0}}}}}}; },
         "triggers[0].fields.Forward: [0, 270, 0] runs toward -x"},
        {[&](Json& j) {
             // The second heading of a trigger's turn pair is checked as well as the direction it
             // turns the line to at once.
             j["triggers"] = {{{"beat", 6}, {"type", "SetLineTurn"}, {"fields", {{"NewTurnFoward2", {0, 135, 0}}}}}};
         },
         "triggers[0].fields.NewTurnFoward2: [0, 135, 0] runs toward -z"},
        {[](Json& j) { j["triggers"] = {{{"beat", 9}, {"type", "EndTurn"}, {"fields", {{"EndForward", {0, 200, 0}}}}}}; },
         "triggers[0].fields.EndForward: [0, 200, 0] runs toward -x and -z"},
        {[](Json& j) {
             // One degree past 180 is enough for -x to be named too: the sine of 181 degrees is
             // about -0.017, whereas plain 180 counts as -z alone.
             j["secondaryLines"] = {{{"name", "L"}, {"startBeat", 2}, {"offset", {0, 0, 5}}, {"endBeat", 6},
                                     {"headings", {{0, 90, 0}, {0, 181, 0}}}}};
         },
         "secondaryLines[0].headings[1]: [0, 181, 0] runs toward -x and -z"},
        // The course the triggers set and the taps agree.
        {[](Json& j) { j["triggers"] = {{{"beat", 6}, {"type", "EndTurn"}}}; },
         "turns[1]: beat 8 comes after triggers[0] (EndTurn at beat 6) switched the line's turning off"},
        {[&](Json& j) { j["triggers"] = {{{"beat", 6}, {"type", "SetLineTurn"}, {"fields", {{"EnableLineTurning", false}}}}}; },
         "turns[1]: beat 8 comes after triggers[0] (SetLineTurn at beat 6)"},
        {[&](Json& j) { j["triggers"] = {{{"beat", 4}, {"type", "SetLineTurn"}}}; },
         "turns[0]: beat 4 is where triggers[0] turns the line already"},
        {[](Json& j) { j["triggers"] = {{{"beat", 3}, {"type", "JumpTrigger"}, {"fields", {{"JumpPower", 6}}}}}; },
         "triggers[0]: the line is in the air from beat 3 to about 5.65, where it cannot turn, but turns[0] is at beat 4"},
        {[](Json& j) { j["triggers"] = {{{"beat", 5}, {"type", "SpeedChanger"}, {"fields", {{"Speed", 0}}}}}; },
         "triggers[0].fields.Speed: expected a speed factor from 0.1 to 20"},
        // Names and places.
        {[](Json& j) { j["triggers"] = {{{"beat", 5}, {"type", "MovePosition"}, {"fields", {{"AnimationObject", {{"ref", "Piller"}}}}}}}; },
         "triggers[0].fields.AnimationObject: no scenery, secondary line or level object (Line, Camera, CameraRig, "
         "Sun) is named \"Piller\""},
        {[](Json& j) {
             // The path in the message goes down through the list entry to the key itself, so an
             // author can find one bad place among many.
             j["triggers"] = {{{"beat", 5}, {"type", "MovePosition"},
                               {"fields", {{"Position", {{{"Pos", {{"sceneryAt", "Lump"}}}}}}}}}};
         },
         "triggers[0].fields.Position[0].Pos.sceneryAt: no top scenery object (one that is no child) is named \"Lump\""},
        {[](Json& j) {
             // Beats used as places are bound by the road's length just as the beats of triggers
             // are: 99 is far beyond the end at 12.
             j["triggers"] = {{{"beat", 5}, {"type", "MovePosition"}, {"fields", {{"Position", {{{"Pos", {{"pathAt", 99}}}}}}}}}};
         },
         "triggers[0].fields.Position[0].Pos.pathAt: beat 99 lies past the road's end at beat 12"},
        {[](Json& j) { j["triggers"] = {{{"beat", 50}, {"type", "SpeedChanger"}}}; },
         "triggers[0].beat: beat 50 lies past the road's end at beat 12"},
        {[](Json& j) { j["scenery"][1]["name"] = "Pillar"; }, "scenery[1].name: \"Pillar\" is scenery[0]'s already"},
        {[](Json& j) { j["scenery"][1]["name"] = "Camera"; }, "scenery[1].name: \"Camera\" is the level's own object"},
        {[](Json& j) { j["scenery"][0].erase("beat"); }, "scenery[0]: give either \"beat\""},
        {[](Json& j) { j["scenery"][0]["colour"] = "red"; }, "scenery[0].colour: unknown key"},
        {[](Json& j) { j["scenery"][1]["children"][0]["beat"] = 3; }, "scenery[1].children[0].beat: unknown key"},
        {[](Json& j) { j["scenery"][1]["children"][0]["name"] = "Pillar"; },
         "scenery[1].children[0].name: \"Pillar\" is scenery[0]'s already"},
        {[](Json& j) { j["triggers"] = {{{"beat", 5}}}; }, "triggers[0].type: missing"},
        {[](Json& j) { j["triggers"] = {{{"beat", 5}, {"type", "SetActive"}, {"size", {1, 0, 1}}}}; },
         "triggers[0].size: expected [x, y, z], each above 0"},
        {[](Json& j) {
             // Turns must strictly increase, so a repeated beat is refused and the second of the
             // two is named.
             j["secondaryLines"] = {{{"name", "L"}, {"startBeat", 2}, {"offset", {0, 0, 5}}, {"turns", {3, 3}}, {"endBeat", 6}}};
         },
         "secondaryLines[0].turns[1]: expected a beat after 3"},
    };
    for (const auto& [spoil, expected] : cases) {
        // A fresh copy for each case keeps one spoiled key from showing up in the next.
        Json json = scriptedTrack();
        spoil(json);
        std::vector<std::string> errors;
        EXPECT_FALSE(parse(json, errors).has_value()) << expected;
        bool found = false;
        for (const auto& error : errors) {
            // The expected text may stand anywhere in any of the errors, because one bad key can
            // bring others with it and the messages may say more than the table quotes.
            found = found || error.find(expected) != std::string::npos;
        }
        EXPECT_TRUE(found) << "expected: " << expected << "\ngot: " << (errors.empty() ? "nothing" : errors.front());
    }
}

// A trigger's volume stands across the road where the line's front is at its beat; its
// fields go into the scene as written, with names and places resolved.
TEST(TrackScriptTest, TriggersAndSceneryStandWhereTheirBeatsPutThem) {
    Json json = scriptedTrack();
    // The three triggers cover different forms: one with its own name and places given by scenery
    // and by beat, one with its own offset and size, and one that refers to a child object inside
    // a list.
    json["triggers"] = {{{"beat", 2},
                         {"type", "MovePosition"},
                         {"name", "Rise"},
                         {"fields",
                          {{"AnimationObject", {{"ref", "Pillar"}}},
                           {"SetEase", 7},
                           {"Position", {{{"Pos", {{"sceneryAt", "Pillar"}, {"offset", {0, 2, 0}}}}, {"PosTime", 0.5}},
                                         {{"Pos", {{"pathAt", 6}}}, {"PosTime", 0}}}}}}},
                        {{"beat", 6}, {"type", "CameraShakeTrigger"}, {"offset", {0, 0, 1}}, {"size", {4, 2, 1}},
                         {"fields", {{"CameraShake", {{"ref", "Camera"}}}}}},
                        {{"beat", 7}, {"type", "SetActive"},
                         {"fields", {{"setObjects", {{{"Object", {{"ref", "Bulb"}}}, {"setMode", "auto"}}}}}}}};
    const levelgen::Track track = parsed(json);
    const Json scene = levelgen::makeLevelScene(track);

    const Json* pillar = child(scene, "Scenery", "Pillar");
    ASSERT_NE(pillar, nullptr);
    // Ids are made from a kind and the name, and references elsewhere in the scene use the id, not
    // the name.
    EXPECT_EQ((*pillar)["id"], "scenery:Pillar");
    expectVec((*pillar)["position"], {10, 1, 3}); // beat 2 runs 10 along +x
    const Json* lamp = child(scene, "Scenery", "Lamp");
    ASSERT_NE(lamp, nullptr);
    expectVec((*lamp)["position"], {1, 8, 2});
    EXPECT_EQ(componentOf(*lamp, "MeshRenderer"), nullptr);
    const Json& bulb = (*lamp)["children"][0];
    EXPECT_EQ(bulb["id"], "scenery:Bulb");
    expectVec(bulb["position"], {0, -1, 0}); // in the lamp's frame

    const Json* rise = child(scene, "Triggers", "Rise");
    ASSERT_NE(rise, nullptr);
    // The line's front (half a unit ahead of its centre) meets the volume's near face on beat 2.
    expectVec((*rise)["position"], {10 + 0.5 + 0.25, 1, 0});
    // The volume is turned to the line's heading, which is +x on the first leg.
    expectVec((*rise)["rotation"], {0, 90, 0});
    const Json& fields = (*componentOf(*rise, "MovePosition"))["fields"];
    // The script's name Pillar has become the object's id, while a plain value such as SetEase
    // passes through unchanged.
    EXPECT_EQ(fields["AnimationObject"], Json({{"ref", "scenery:Pillar"}}));
    EXPECT_EQ(fields["SetEase"], 7);
    // Pillar stands at (10, 1, 3), and the offset of (0, 2, 0) raises the place to (10, 3, 3).
    expectVec(fields["Position"][0]["Pos"], {10, 3, 3});
    expectVec(fields["Position"][1]["Pos"], {20, 0, 10}); // beat 6: the second leg runs +z from (20, 0, 0)
    EXPECT_EQ(fields["Position"][0]["PosTime"], 0.5);

    // A trigger without a name is called by its type and its index in the list, counted from 0, so
    // this second trigger gets 1.
    const Json* shake = child(scene, "Triggers", "CameraShakeTrigger 1");
    ASSERT_NE(shake, nullptr);
    // On the second leg beat 6 lies at z = 10. Half the line's length, half the volume's depth of
    // 1 and the offset of 1 bring the centre to 12. Its height is the road's top at -0.5 plus half
    // the volume's height of 2.
    expectVec((*shake)["position"], {20, -0.5 + 1, 10 + 0.5 + 0.5 + 1});
    expectVec((*componentOf(*shake, "BoxCollider"))["fields"]["size"], {4, 2, 1});
    // The level's own objects can be referred to by name as well, and Camera resolves to an id
    // without a kind in front.
    EXPECT_EQ((*componentOf(*shake, "CameraShakeTrigger"))["fields"]["CameraShake"], Json({{"ref", "camera"}}));
    const Json* toggle = child(scene, "Triggers", "SetActive 2");
    ASSERT_NE(toggle, nullptr);
    // A reference may name a child such as Bulb, unlike sceneryAt, which accepts top objects
    // alone.
    EXPECT_EQ((*componentOf(*toggle, "SetActive"))["fields"]["setObjects"][0]["Object"], Json({{"ref", "scenery:Bulb"}}));
}

// The road follows the line where a trigger turns it or changes its speed, and only the
// player's own corners get guides and walls.
TEST(TrackScriptTest, TheRoadFollowsTheCourseAndSpeedTheTriggersSet) {
    Json json = scriptedTrack();
    json["walls"] = {{"every", 1}};
    // The third tap lies between the SetLineTurn at beat 10 and the EndTurn at beat 16, so it uses
    // the new pair of headings and still comes before turning is switched off.
    json["turns"] = {4, 8, 14};
    json["triggers"] = {{{"beat", 2}, {"type", "SpeedChanger"}, {"fields", {{"Speed", 4}}}},
                        {{"beat", 10}, {"type", "SetLineTurn"},
                         {"fields", {{"Forward", {0, 90, 0}}, {"NewTurnFoward1", {0, 45, 0}}, {"NewTurnFoward2", {0, 90, 0}}}}},
                        {{"beat", 16}, {"type", "EndTurn"}}};
    const levelgen::Track track = parsed(json);
    // Beats 0-2 at 10 units a second, then 20: the corner of beat 4 lies 10 + 20 along +x.
    EXPECT_NEAR(track.distanceAt(4), 30, 1e-9);
    // The way back from distance to beat has to take the same speed change into account.
    EXPECT_NEAR(track.beatAtDistance(30), 4, 1e-9);
    const levelgen::TrackLayout layout = levelgen::layOutTrack(track);
    // Three corners for the three taps: the turns made by triggers at beats 10 and 16 are not
    // among them.
    ASSERT_EQ(layout.corners.size(), 3u);
    EXPECT_NEAR(layout.corners[0].x, 30, 1e-9);
    // Four beats at 120 BPM take 2 s, which is 40 units at the new speed of 20.
    EXPECT_NEAR(layout.corners[1].z, 40, 1e-9); // beats 4-8 along +z at 20 a second
    const levelgen::TrackPath path(track, levelgen::roadEndBeat(track));
    // Legs begin at beats 0, 4, 8, 10, 14 and 16. The speed change at beat 2 does not begin one,
    // since the heading stays the same.
    ASSERT_EQ(path.legs().size(), 6u);
    // Beat 10: SetLineTurn heads +x with the pair (45, 90); the tap of beat 14 swaps to 45
    // (the line's heading is not the pair's first); EndTurn at 16 heads 45 for good.
    EXPECT_EQ(path.legs()[3].heading.y, 90);
    EXPECT_EQ(path.legs()[4].heading.y, 45);
    // The mark tells a leg that a tap began from one that a trigger began, even where both have
    // the same heading.
    EXPECT_TRUE(path.legs()[4].tapped);
    EXPECT_EQ(path.legs()[5].heading.y, 45);
    EXPECT_FALSE(path.legs()[5].tapped);
    // With a wall asked for at every corner there are as many as there are taps.
    EXPECT_EQ(layout.walls.size(), 3u);
    // The road runs on for four beats after the EndTurn at 16, as it does after the last turn at 8
    // in the unchanged track.
    EXPECT_NEAR(levelgen::roadEndBeat(track), 20, 1e-9);
}

// A secondary line runs its own path from the player's path at its start beat plus its
// offset: a marker at each corner and at its end, and a starter the player's line passes.
TEST(TrackScriptTest, ASecondaryLineGetsItsMarkersStarterAndRoad) {
    Json json = scriptedTrack();
    json["secondaryLines"] = {{{"name", "Echo"}, {"startBeat", 1}, {"offset", {0, 0, 6}}, {"speed", 1},
                               {"turns", {3}}, {"endBeat", 5}}};
    const Json scene = levelgen::makeLevelScene(parsed(json));
    const Json* line = child(scene, "SecondaryLines", "Echo");
    ASSERT_NE(line, nullptr);
    // At beat 1 the player's path has reached x = 5, and the offset adds 6 along z.
    expectVec((*line)["position"], {5, 0, 6});
    const Json& fields = (*componentOf(*line, "OtherLine"))["fields"];
    // One for the corner and one for the end, matching the two markers listed in Tapers.
    EXPECT_EQ(fields["MaxTapCount"], 2);
    EXPECT_EQ(fields["MainTail"], "templates/OtherLineTail.json");
    // With no headings given, the line sets out along +x and its turns alternate between +x and
    // +z, like the player's.
    expectVec(fields["StartForward"], {0, 90, 0});
    expectVec(fields["TurnForward1"], {0, 90, 0});
    expectVec(fields["TurnForward2"], {0, 0, 0});
    // The order of the references is the order in which the line reaches its markers.
    EXPECT_EQ(fields["Tapers"], Json::array({{{"ref", "secondaryLine:Echo:1"}}, {{"ref", "secondaryLine:Echo:2"}}}));
    // Speed 1 is 5 units a second: 5 along +x by beat 3, then 5 along +z by beat 5.
    const Json* corner = child(scene, "SecondaryLines", "Echo marker 1");
    const Json* end = child(scene, "SecondaryLines", "Echo marker 2");
    ASSERT_TRUE(corner && end);
    expectVec((*corner)["position"], {10, 0, 6});
    expectVec((*end)["position"], {10, 0, 11});
    // Line and markers refer to each other: the line lists its markers, and a marker points back
    // to the line it belongs to.
    EXPECT_EQ((*componentOf(*end, "OtherLineTaper"))["fields"]["MainMover"], Json({{"ref", "secondaryLine:Echo"}}));
    // The starter belongs to the Triggers group because the player's line sets it off, not the
    // secondary line.
    const Json* starter = child(scene, "Triggers", "Start Echo");
    ASSERT_NE(starter, nullptr);
    EXPECT_EQ((*componentOf(*starter, "StartOtherLine"))["fields"]["MainMover"], Json({{"ref", "secondaryLine:Echo"}}));
    std::size_t roadBlocks = 0;
    for (const Json& object : scene["objects"]) {
        if (object.value("name", "") == "SecondaryLines") {
            for (const Json& entry : object["children"]) {
                // The comparison adds 1 for a child made from the road block template and 0 for
                // the line and its markers.
                roadBlocks += entry.value("template", "") == levelgen::templates::RoadBlock;
            }
        }
    }
    EXPECT_EQ(roadBlocks, 5u); // two runs, a square at each end and at the corner
}

} // namespace

namespace {

// Every dressed level starts on a start base that the start page's tap launches: the line
// stands on it as high above the road as it sinks, so it comes down onto its start.
TEST(LevelStartTest, TheLineWaitsOnABaseTheStartPageLaunches) {
    const Json scene = levelgen::makeLevelScene(parsed(scriptedTrack()));
    const Json* base = nullptr;
    const Json* line = nullptr;
    const Json* canvas = nullptr;
    for (const Json& object : scene["objects"]) {
        const std::string name = object.value("name", "");
        // An object that does not match leaves the pointer as it was, so all three can be picked
        // up in one pass whatever their order.
        base = name == "LineBase" ? &object : base;
        line = name == "Line" ? &object : line;
        canvas = name == "Canvas" ? &object : canvas;
    }
    ASSERT_TRUE(base && line && canvas);
    ASSERT_NE(componentOf(*base, "LineBase"), nullptr);
    const Json& scale = (*base)["scale"];
    EXPECT_TRUE(scale[0] == scale[1] && scale[1] == scale[2]) << "the line turns on it undistorted";
    // Sunk by DownValue + 0.01, the line's centre lands at 0, on the road's top at -0.5, and the
    // base's top just under the road's.
    expectVec((*line)["position"], {0, 2.01, 0});
    // The position is the centre of the base, so half its height is added to find the top.
    const double baseTop = (*base)["position"][1].get<double>() + 0.5 * scale[1].get<double>();
    // The top starts at 1.5. Sinking by 2.01 brings it to -0.51, a hundredth under the road, so
    // the two surfaces do not lie in the same plane.
    EXPECT_NEAR(baseTop - 2.01, -0.51, 1e-4);
    const Json* page = nullptr;
    for (const Json& entry : (*canvas)["children"]) {
        page = entry.value("name", "") == "StartPage" ? &entry : page;
    }
    ASSERT_NE(page, nullptr);
    const Json* button = componentOf(*page, "Button");
    ASSERT_NE(button, nullptr);
    // The target is compared with the base's own id, so the button must point at this very object,
    // and no other action may hang on the click.
    EXPECT_EQ((*button)["fields"]["onClick"],
              Json::array({{{"target", {{"ref", (*base)["id"]}}}, {"component", "LineBase"}, {"method", "LaunchBase"}}}));
    // The stress benchmark's bare track has no base.
    const Json bare = levelgen::makeTrackScene(parsed(scriptedTrack()));
    // The same description goes through makeTrackScene here, so the base comes from the dressing
    // that makeLevelScene adds and not from the track.
    for (const Json& object : bare["objects"]) {
        EXPECT_NE(object.value("name", ""), "LineBase");
    }
}

} // namespace
