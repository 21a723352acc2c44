/*
 * Turns a track into a scene's JSON, either the full level or a plain one with just the line, the
 * track and its pickups. Each entry point lays the track out once and hands that layout to the
 * builders, so blocks, guides, triggers and pickups agree on where the road is. Objects refer to
 * each other by id, and several exist only for some tracks, so a reference must be written under
 * the same condition as its object. The "dressed" flag separates the full level's line and
 * settings from the plain ones.
 */
#include "LevelScene.h"

#include "LevelCollectibles.h"
#include "LevelInterface.h"
#include "LevelScript.h"
#include "SceneJson.h"
#include "TrackLayout.h"

namespace levelgen {
namespace {

using scene::component;
using scene::Json;
using scene::object;
using scene::refTo;
using scene::rounded;
using scene::vec;

// Skin indices the skin menu can store: 0 to 5, the last the jade rabbit.
constexpr int kSkinCount = 6;
// Indexed by skin, in step with kSkinNames. Raising kSkinCount without adding entries to both
// still compiles, but leaves null pointers where lineChildren expects text.
constexpr const char* kSkinMeshes[kSkinCount] = {"cube", "sphere", "cylinder", "cube", "sphere", "sphere"};
constexpr const char* kSkinNames[kSkinCount] = {"Skin_Classic", "Skin_Orb",  "Skin_Pillar",
                                                "Skin_Slim",    "Skin_Bead", "Skin_rabbit"};
constexpr double kGuideHeight = 0.05;
// Shared by the fog and the camera's background: if they differed, far blocks would fade to a
// colour that stands out against the sky.
constexpr const char* kSkyColor = "#263A5A";
constexpr const char* kLineMaterial = "materials/Line.json";
constexpr double kTriggerHeight = 3;
constexpr double kTriggerDepth = 0.5;
constexpr double kGateHeight = 2.5;
constexpr double kGateDepth = 0.3;

// A plain scene gets only gravity and the ray rule. With the linear fog from 28 to 85, a block is
// half faded at 56.5.
Json settings(bool dressed) {
    Json settings{{"gravity", vec(Point{0, -kGravity, 0})}, {"rayHitsTriggers", false}};
    if (dressed) {
        // Fog meets the sky colour just inside the far clip, so the track fades out, never pops.
        settings["fog"] = {{"enabled", true}, {"mode", "Linear"}, {"color", kSkyColor}, {"start", 28}, {"end", 85}};
        // Bright enough that the shaded sides of blocks read on a small screen.
        settings["ambientLight"] = "#7C7873";
    }
    return settings;
}

// Makes one equal entry for each skin, so the tail, die-cube and tap-effect lists are as long as
// the list of skins in mainLine.
Json repeated(const Json& entry) { return Json(std::vector<Json>(kSkinCount, entry)); }

Json lineChildren() {
    Json skins = object("Skins");
    for (int i = 0; i < kSkinCount; ++i) {
        Json skin = object(kSkinNames[i]);
        skin["id"] = "skin" + std::to_string(i);
        // Only skin 0 starts active. The ids skin0 to skin5 are the ones mainLine lists under
        // "Lines".
        skin["active"] = i == 0;
        skin["components"] = {component("MeshRenderer", {{"mesh", kSkinMeshes[i]}, {"material", kLineMaterial}})};
        skins["children"].push_back(skin);
    }
    Json shadow = object("Shadow");
    // Turned 90 degrees about x to lie flat, and 0.01 above -0.5, the underside of a cube of size
    // 1 centred on the line, so that it does not share a plane with the road the cube rests on.
    shadow["position"] = vec(Point{0, -0.49, 0});
    shadow["rotation"] = vec(platform::Vec3{90, 0, 0});
    shadow["scale"] = vec(Point{1.2, 1.2, 1.2});
    shadow["components"] = {component("MeshRenderer", {{"mesh", "quad"}, {"castShadows", false}})};
    // The line finds its trail as child 1 of child 2.
    Json glow = object("Glow");
    glow["components"] = {component("Light", {{"type", "Point"}, {"range", 4}, {"intensity", 0.8}})};
    Json trail = object("Trail");
    trail["components"] = {component(
        "TrailRenderer", {{"emitting", false}, {"time", 0.6}, {"startWidth", 0.6}, {"endWidth", 0}})};
    Json effects = object("Effects");
    effects["children"] = {glow, trail};
    // The order matters, counting from 0: Effects must stay child 2 and Trail child 1 within it.
    // New children belong after these, not between them.
    return Json::array({skins, shadow, effects});
}

// Builds the line's own component. The headings, speed and level information go into both kinds of
// scene; looks, sounds and references to other objects only into a dressed one.
Json mainLine(const Track& track, bool dressed) {
    Json mainObjects{{"TurnForward1", vec(track.firstHeading)},
                     {"TurnForward2", vec(track.secondHeading)},
                     {"Speed", rounded(track.speed)}};
    if (dressed) {
        // The line and its body glow in their own colour.
        mainObjects["LightLineMaterial"] = true;
        mainObjects["LineColor"] = "#2FE0CF";
    }
    const Collectibles& items = track.collectibles;
    // A token's diamond counts as one: the line picks it up once the token has shown it.
    Json levelInformation{{"CompareLevelName", track.recordKey},
                          {"LevelName", track.displayNames},
                          {"MaxDiamondCount", items.diamonds.size() + items.tokens.size()},
                          {"HasCrown", !items.crowns.empty()}};
    Json fields{{"mainObjects", mainObjects}, {"gUIObjects", {{"LevelInformation", levelInformation}}}};
    // The plain scene stops here, because it has no camera, canvas or skins for the references
    // below to point at.
    if (!dressed) {
        return component("MainLine", fields);
    }
    fields["LineMaterial"] = kLineMaterial;
    fields["DiamondMaterial"] = kDiamondMaterial;
    fields["mainObjects"]["DiamondColor"] = kDiamondColor;
    fields["mainObjects"]["BrokenSound"] = templates::BrokenSound;
    fields["mainObjects"]["MainCamera"] = refTo(ids::Camera);
    // trackObjects adds the guides' parent under this same condition; without guides there is no
    // object with that id.
    if (track.guides != GuideKind::None) {
        fields["mainObjects"]["GuideTapParent"] = refTo(ids::Guides);
    }
    Json& gui = fields["gUIObjects"];
    // Mirrors the choice in levelCanvas, which builds either the score and rating or the start
    // page, never both.
    if (track.challenge) {
        gui["ScoreText"] = refTo(ids::ScoreText);
        gui["ReturnText"] = refTo(ids::RatingText);
    } else {
        gui["StartPage"] = refTo(ids::StartPage);
    }
    gui["GameOverInterface"] = refTo(ids::GameOver);
    if (track.collectibles.hasRevivalTargets()) {
        gui["RevivalInterface"] = refTo(ids::Revival);
    }
    gui["CrownSound1"] = templates::CrownSound1;
    gui["CrownSound2"] = templates::CrownSound2;
    gui["CrownSound3"] = templates::CrownSound3;
    // Lists the skins in the order lineChildren builds them, so entry 2 is "skin2", the object
    // named Skin_Pillar.
    Json lines = Json::array();
    for (int i = 0; i < kSkinCount; ++i) {
        lines.push_back(refTo("skin" + std::to_string(i)));
    }
    fields["skinSystem"] = {{"Lines", lines},
                            {"Tails", repeated(templates::LineTail)},
                            {"DieCubes", repeated(templates::DieCube)},
                            {"TapEffect", repeated(templates::TapEffect)}};
    return component("MainLine", fields);
}

// The line starts at the origin in a plain scene and in a challenge level, and at lineBaseStart()
// otherwise. It faces the track's first heading in all of them.
Json lineObject(const Track& track, bool dressed) {
    Json line = object("Line");
    line["id"] = ids::Line;
    line["tag"] = "Player";
    // A dressed level's line rests on its start base, which lowers it onto the road.
    line["position"] = vec(dressed && !track.challenge ? lineBaseStart() : Point{});
    line["rotation"] = vec(track.firstHeading);
    // Frozen on all three axes, so that a knock against a block cannot tip the line over.
    Json frozen{{"x", true}, {"y", true}, {"z", true}};
    line["components"] = {component("Rigidbody", {{"mass", 1}, {"freezeRotation", frozen}}),
                          component("BoxCollider")};
    if (dressed) {
        line["components"].push_back(
            component("AudioSource", {{"clip", track.musicClip}, {"playOnAwake", false}, {"loop", false}}));
    }
    line["components"].push_back(mainLine(track, dressed));
    if (dressed) {
        line["children"] = lineChildren();
    }
    return line;
}

// Each box becomes a template instance at the top level of the scene. levelPreview copies only
// such instances, so boxes moved under a parent would drop out of the menu's preview.
void addBoxes(Json& objects, const std::vector<Box>& boxes, const char* templatePath) {
    for (const Box& box : boxes) {
        objects.push_back(scene::instance(templatePath, box.center, box.rotation, box.size));
    }
}

Json guides(const Track& track, const TrackLayout& layout) {
    Json parent = object("Guides");
    parent["id"] = ids::Guides;
    // Set beforehand, so a track without corners still gets an empty list.
    parent["children"] = Json::array();
    const bool automatic = track.guides == GuideKind::Automatic;
    for (const Point& corner : layout.corners) {
        Json guide = object("GuideTap");
        // Taken at the road's height whatever the corner's own y; the centre lies half the guide's
        // height, 0.025, above the road top.
        guide["position"] = vec(Point{corner.x, kRoadTop + 0.5 * kGuideHeight, corner.z});
        guide["scale"] = vec(Point{0.9, kGuideHeight, 0.9});
        guide["components"] = {component("MeshRenderer", {{"mesh", "cylinder"}, {"castShadows", false}}),
                               component("GuideTap", {{"PlayEffect", templates::TapEffect}, {"autoTaper", automatic}})};
        parent["children"].push_back(guide);
    }
    return parent;
}

// One on every corner; each rates the tap that turns there, whatever the guide setting.
Json challengeTapers(const TrackLayout& layout) {
    Json parent = object("ChallengeTapers");
    parent["children"] = Json::array();
    // PlayEffect is a list of three here, where GuideTap takes a single template; all three
    // entries are the same effect.
    const Json effects = Json::array({templates::TapEffect, templates::TapEffect, templates::TapEffect});
    for (const Point& corner : layout.corners) {
        Json taper = object("ChallengeTaper");
        taper["position"] = vec(Point{corner.x, kRoadTop + 0.5 * kGuideHeight, corner.z});
        // Placed like the guides but narrower, 0.6 against 0.9, since a challenge level can have
        // both on one corner.
        taper["scale"] = vec(Point{0.6, kGuideHeight, 0.6});
        taper["components"] = {component("MeshRenderer", {{"mesh", "cylinder"}, {"castShadows", false}}),
                               component("ChallengeTaper", {{"PlayEffect", effects}})};
        parent["children"].push_back(taper);
    }
    return parent;
}

// Both scenes use this, so guides and challenge tapers also appear in the plain one. The caller
// moves the parts out of the returned array.
Json trackObjects(const Track& track, const TrackLayout& layout) {
    Json objects = Json::array();
    addBoxes(objects, layout.roadBlocks, templates::RoadBlock);
    addBoxes(objects, layout.cornerBlocks, templates::RoadBlock);
    addBoxes(objects, layout.walls, templates::Wall);
    // Decorations are solid unless the track's decoration rule turns colliders off. The first test
    // also keeps the second from reading a rule that is not set.
    const bool solid = !track.decorations || track.decorations->colliders;
    addBoxes(objects, layout.decorations, solid ? templates::Decoration : templates::Scenery);
    if (track.guides != GuideKind::None) {
        objects.push_back(guides(track, layout));
    }
    if (track.challenge) {
        objects.push_back(challengeTapers(layout));
    }
    return objects;
}

// The rig carries the aim and the camera hangs behind it: the rig takes the rule's offset and
// rotation, and the camera sits at minus the distance on the rig's own z. A distance of 20 puts it
// at (0, 0, -20), looking through the rig's position. CameraFollower gets the same values, so
// following continues from this pose.
Json cameraRig(const Track& track) {
    const CameraRule& rule = track.camera;
    Json camera = object("Main Camera");
    camera["id"] = ids::Camera;
    camera["tag"] = "MainCamera";
    camera["position"] = vec(Point{0, 0, -rule.distance});
    camera["components"] = {component("Camera", {{"clearFlags", "SolidColor"},
                                                 {"backgroundColor", kSkyColor},
                                                 {"fieldOfView", 45},
                                                 {"farClipPlane", 90}}),
                            component("CameraShake")};
    Json rig = object("CameraRig");
    rig["id"] = ids::CameraRig;
    // It starts where it would follow to, so the first frames show the line.
    rig["position"] = vec(rule.addPosition);
    rig["rotation"] = vec(rule.rotate);
    rig["components"] = {component("CameraFollower", {{"Player", refTo(ids::Line)},
                                                      {"AddPosition", vec(rule.addPosition)},
                                                      {"Rotate", vec(rule.rotate)},
                                                      {"DistanceFromObject", rounded(rule.distance)},
                                                      {"FollowSpeed", rounded(rule.followSpeed)}})};
    // The icons hang from the camera to stay put in the view. They must be added before the camera
    // goes into the rig, which takes a copy: later changes to it would be lost.
    if (!track.collectibles.crowns.empty()) {
        camera["children"] = crownIcons();
    }
    rig["children"] = {camera};
    return rig;
}

Json sun() {
    Json light = object("Sun");
    light["id"] = ids::Sun;
    light["rotation"] = vec(platform::Vec3{50, 30, 0});
    light["components"] = {component("Light", {{"type", "Directional"}, {"intensity", 1}, {"shadows", "Soft"}})};
    return light;
}

// A box across the road that reacts when entered. Its centre is half its height above the road, so
// it covers the road top up to 3 above it. It is 1 wider than the road, so a line at the very edge
// still meets it: a road 4 wide gets a box 5 wide, 0.5 over on each side. Turning it to the
// heading keeps the width across the path and the 0.5 depth along it.
Json triggerBox(const std::string& name, Point at, platform::Vec3 heading, double roadWidth, Json reaction) {
    Json trigger = object(name);
    trigger["position"] = vec(Point{at.x, kRoadTop + 0.5 * kTriggerHeight, at.z});
    trigger["rotation"] = vec(heading);
    trigger["components"] = {
        component("BoxCollider", {{"isTrigger", true}, {"size", vec(Point{roadWidth + 1, kTriggerHeight, kTriggerDepth})}}),
        std::move(reaction)};
    return trigger;
}

// SIDE is -1 or 1. Each half is half a road wide and centred a quarter of the width from the
// middle, so the closed halves meet there: on a road 4 wide they are 2 wide, centred at -1 and 1.
// The positions are local to the ending, whose z runs across the road.
Json gateHalf(const char* name, double side, double roadWidth) {
    Json half = object(name);
    half["position"] = vec(Point{0, 0.5 * kGateHeight, side * 0.25 * roadWidth});
    half["scale"] = vec(Point{kGateDepth, kGateHeight, 0.5 * roadWidth});
    half["components"] = {component("MeshRenderer", {{"mesh", "cube"}, {"material", "materials/Gate.json"}})};
    return half;
}

// Adds the ending object and its triggers, or nothing when the layout has no ending. It reads the
// track's rule without a test, so a layout may hold an ending only if the track has a rule for
// one.
void addEnding(Json& objects, const Track& track, const TrackLayout& layout) {
    if (!layout.ending) {
        return;
    }
    const EndingRule& rule = *track.ending;
    const EndingLayout& at = *layout.ending;
    Json ending = object("Ending");
    ending["id"] = ids::Ending;
    ending["position"] = vec(Point{at.trigger.x, kRoadTop, at.trigger.z});
    // Turned a quarter so the halves' local z runs across the road: they part sideways,
    // each to 0.1 x Rate, which leaves a road width and a margin between them.
    ending["rotation"] = vec(platform::Vec3{at.heading.x, at.heading.y + 90, at.heading.z});
    // On a road 4 wide, Rate is 10 x 4.25 = 42.5, which sends each half to 4.25. A half 2 wide
    // then has its inner edge at 3.25, clear of the road's edge at 2.
    ending["components"] = {component("Ending", {{"TowerEnding", rule.gate},
                                                 {"EndCameraFollowing", rule.cameraStops},
                                                 {"Rate", rounded(10.0 * (layout.roadWidth + 0.25))},
                                                 {"OpenNeedTime", rounded(rule.gateOpenSeconds)},
                                                 {"WinWaitTime", rounded(rule.winWaitSeconds)}})};
    // Without a gate there are no halves and no trigger to open them, but the end trigger below is
    // still added. The two trigger components spell their field differently, "ending" here and
    // "Ending" there.
    if (rule.gate) {
        ending["children"] = {gateHalf("Ending_Left", -1, layout.roadWidth),
                              gateHalf("Ending_Right", 1, layout.roadWidth)};
        objects.push_back(triggerBox("GateTrigger", at.gateTrigger, at.heading, layout.roadWidth,
                                     component("EndingOpenTrigger", {{"ending", refTo(ids::Ending)}})));
    }
    objects.push_back(ending);
    objects.push_back(triggerBox("EndTrigger", at.trigger, at.heading, layout.roadWidth,
                                 component("EndingInvokeTrigger", {{"Ending", refTo(ids::Ending)}})));
}

// Solid and tagged "Wall", with no renderer: a line that falls off the track crashes on it.
Json catchFloor(const Box& floor) {
    Json catcher = object("CatchFloor");
    catcher["tag"] = "Wall";
    catcher["position"] = vec(floor.center);
    catcher["components"] = {component("BoxCollider", {{"size", vec(floor.size)}})};
    return catcher;
}

// Moved in, not listed in an initializer: a long level's objects are not copied.
Json sceneOf(const Track& track, Json settings, Json objects) {
    Json scene{{"name", track.name}};
    scene["settings"] = std::move(settings);
    scene["objects"] = std::move(objects);
    return scene;
}

} // namespace

// Assembles the full level. All parts take their places from the one layout, and the interface at
// the end supplies the ids that the line's component refers to.
Json makeLevelScene(const Track& track) {
    const TrackLayout layout = layOutTrack(track);
    // A challenge run starts at the first tap: it has no start page to launch a base.
    Json objects = Json::array({lineObject(track, true)});
    // The same condition as in lineObject: the line starts at lineBaseStart() only when this base
    // is there to lower it.
    if (!track.challenge) {
        objects.push_back(lineBase());
    }
    objects.push_back(cameraRig(track));
    objects.push_back(sun());
    // The returned array lives until the loop ends, so its parts can be moved out instead of
    // copied.
    for (Json& part : trackObjects(track, layout)) {
        objects.push_back(std::move(part));
    }
    addScript(objects, track, layout);
    addEnding(objects, track, layout);
    addCollectibles(objects, layout, true);
    objects.push_back(catchFloor(layout.catchFloor));
    objects.push_back(levelCanvas(track));
    objects.push_back(loadingPage());
    return sceneOf(track, settings(true), std::move(objects));
}

// The track alone, from the same layout as the full level, so its road, walls and pickups lie in
// the same places. It has no start base, camera, light, script, ending, catch floor or interface,
// and its line starts at the origin.
Json makeTrackScene(const Track& track) {
    const TrackLayout layout = layOutTrack(track);
    Json objects = Json::array({lineObject(track, false)});
    for (Json& part : trackObjects(track, layout)) {
        objects.push_back(std::move(part));
    }
    addCollectibles(objects, layout, false);
    return sceneOf(track, settings(false), std::move(objects));
}

} // namespace levelgen
