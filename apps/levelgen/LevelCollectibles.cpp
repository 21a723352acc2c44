/*
 * Builds the scene objects of a track's collectibles as JSON, and the three crown icons shown
 * before the camera. addCollectibles takes the marks of the layout and appends one group for each
 * kind that has any, numbering its entries from 1. Names and ids come from those numbers, and the
 * ids tie the objects together: a crown's trigger to the crown, the crown to its icon, a token to
 * its hidden diamond. The icons are made apart from the track's objects, so a crown's reference is
 * met only when both end up in the scene. Without dressing, only diamonds and tokens are made, and
 * without their effects.
 */
#include "LevelCollectibles.h"

#include "SceneJson.h"

namespace levelgen {
namespace {

using scene::component;
using scene::Json;
using scene::object;
using scene::refTo;
using scene::rounded;
using scene::vec;

// A gem token grows its diamond to a third and rests at three times its own size: every
// diamond stands at that third so that all look alike, and the volumes are sized through it.
constexpr double kDiamondScale = 1.0 / 3.0;
constexpr const char* kGemModel = "models/Gem.gltf";     // 0.9 tall at a third, about the line's middle
constexpr const char* kCrownModel = "models/Crown.gltf"; // 0.8 tall, standing on its origin
constexpr double kTokenScale = 3;
// Checkpoints and crowns are gates across the road, standing on it, like the ending's.
constexpr double kGateHeight = 3;
constexpr double kGateDepth = 0.5;

std::string numbered(const char* prefix, std::size_t k) {
    return prefix + std::to_string(k);
}

// The common start of every collectible: its identity and its pose on the track. The heading turns
// the object's own x axis across the road and its z axis along it, which the gate boxes and the
// mooncake rely on.
Json placed(const std::string& name, const std::string& id, const PathMark& mark) {
    Json entry = object(name);
    entry["id"] = id;
    entry["position"] = vec(mark.at);
    entry["rotation"] = vec(mark.heading);
    return entry;
}

Json meshRenderer(const char* mesh, const char* material) {
    return component("MeshRenderer", {{"mesh", mesh}, {"material", material}, {"castShadows", false}});
}

Json sphereTrigger(double radius) {
    return component("SphereCollider", {{"isTrigger", true}, {"radius", rounded(radius)}});
}

// Across the road (its width and half a line either side), standing on it.
Json gateTrigger(double radius) {
    // The centre is half the height above the road, so the box reaches from the road's top to 3
    // above it. With a radius of 2 it is 2 * 2 + 1 = 5 wide. The sizes are meant for an unscaled
    // object.
    return component("BoxCollider", {{"isTrigger", true},
                                     {"center", vec(Point{0, kRoadTop + 0.5 * kGateHeight, 0})},
                                     {"size", vec(Point{2 * radius + 1, kGateHeight, kGateDepth})}});
}

// A burst of sparks that waits to be played.
Json burst(const std::string& name, const std::string& id, const char* color, int count) {
    Json effect = object(name);
    // The id is needed only where a component refers to the burst, as a token's does. A
    // checkpoint's sparks are found as a child by index and go without one.
    if (!id.empty()) {
        effect["id"] = id;
    }
    effect["rotation"] = vec(platform::Vec3{-90, 0, 0});
    // With an emission rate of 0, the single burst at time 0 is the only source of particles: one
    // play gives COUNT sparks, which fade out through the zero alpha of the end colour.
    effect["components"] = {component("ParticleSystem", {{"playOnAwake", false},
                                                         {"looping", false},
                                                         {"duration", 0.5},
                                                         {"startLifetime", 0.8},
                                                         {"startSpeed", 4},
                                                         {"startSize", 0.25},
                                                         {"startColor", color},
                                                         {"emissionRate", 0},
                                                         {"bursts", {{{"time", 0}, {"count", count}}}},
                                                         {"coneAngle", 60},
                                                         {"colorAtEnd", {1, 1, 1, 0}}})};
    return effect;
}

Json parent(const std::string& name, Json children) {
    Json group = object(name);
    group["children"] = std::move(children);
    return group;
}

// MainGetting is the marker: a ring on the road (child 0), the beacon above the line that goes
// when the checkpoint is reached (child 1) and the sparks played then (child 2).
Json checkpoint(const PathMark& mark, std::size_t k, double radius) {
    const std::string id = numbered("checkpoint", k);
    Json ring = object("Ring");
    // Lifted a hundredth above the road so that the flat ring does not share a plane with it and
    // flicker.
    ring["position"] = vec(Point{0, kRoadTop + 0.01, 0});
    ring["scale"] = vec(Point{2 * radius, 0.01, 2 * radius});
    ring["components"] = {meshRenderer("cylinder", "materials/CheckpointRing.json")};
    Json beacon = object("Beacon");
    beacon["position"] = vec(Point{0, 1.8, 0});
    beacon["rotation"] = vec(platform::Vec3{45, 0, 45});
    beacon["scale"] = vec(Point{0.7, 0.7, 0.7});
    beacon["components"] = {meshRenderer("cube", "materials/Checkpoint.json")};
    Json marker = object("Marker");
    // This id must match the MainGetting reference below; both are built from the checkpoint's own
    // id, such as "checkpoint1Marker".
    marker["id"] = id + "Marker";
    marker["children"] = {ring, beacon, burst("Sparks", "", "#FFFFFF", 24)};

    Json entry = placed(numbered("CheckPoint", k), id, mark);
    entry["components"] = {
        gateTrigger(radius),
        component("CheckPointTrigger", {{"MainGetting", refTo(id + "Marker")}, {"AutoRevivalValue", true}})};
    entry["children"] = {marker};
    return entry;
}

// The crown spins with its model (child 0); its trigger follows it without spinning.
void addCrown(Json& crowns, const PathMark& mark, std::size_t k, double radius) {
    const std::string id = numbered("crown", k);
    Json model = object("CrownModel");
    model["position"] = vec(Point{0, kRoadTop, 0});
    model["scale"] = vec(Point{1.6, 1.6, 1.6});
    model["components"] = {meshRenderer(kCrownModel, "materials/Crown.json")};
    Json crown = placed(numbered("Crown", k), id, mark);
    // crownIcons makes icons 1 to 3 only, so K must stay in that range for the reference to find
    // its icon.
    crown["components"] = {component("Crown", {{"CrownIcon", refTo(crownIconId(static_cast<int>(k)))},
                                               {"AutoRevivalValue", true},
                                               {"CrownEffect", templates::CrownEffect}})};
    crown["children"] = {model};
    // A sibling of the crown with the same pose, not its child, since a child would turn with it.
    // TargetCrown is what links the two.
    Json trigger = placed(numbered("CrownTrigger", k), numbered("crownTrigger", k), mark);
    trigger["components"] = {gateTrigger(radius), component("CrownTrigger", {{"TargetCrown", refTo(id)}})};
    crowns.push_back(std::move(crown));
    crowns.push_back(std::move(trigger));
}

// Serves both the free diamonds and those hidden behind tokens; the caller's name and id tell them
// apart. RADIUS is the reach wanted in the scene, before the diamond's own scale.
Json diamond(const std::string& name, const std::string& id, const PathMark& mark, double radius,
             bool dressed) {
    Json gem = placed(name, id, mark);
    gem["scale"] = vec(Point{kDiamondScale, kDiamondScale, kDiamondScale});
    // Starts as an empty object rather than null, so that an undressed diamond still hands its
    // component a set of fields.
    Json fields = Json::object();
    if (dressed) {
        fields["GetEffect"] = templates::DiamondEffect;
    }
    // The collider shrinks with the object, so its radius is divided by the scale first: a reach
    // of 1.5 is written as 4.5, and a third of that is 1.5 again.
    gem["components"] = {meshRenderer(kGemModel, kDiamondMaterial), sphereTrigger(radius / kDiamondScale),
                         component("Diamond", fields)};
    return gem;
}

// The token stands where its diamond waits, hidden (the token's start step shrinks it away).
void addToken(Json& tokens, const PathMark& mark, std::size_t k, double radius, bool dressed) {
    const std::string id = numbered("token", k);
    const std::string hidden = numbered("tokenDiamond", k);
    Json orb = object("Orb");
    // A unit ball floating a little above the line's middle.
    orb["position"] = vec(Point{0, 0.3 / kTokenScale, 0});
    orb["scale"] = vec(Point{1 / kTokenScale, 1 / kTokenScale, 1 / kTokenScale});
    orb["components"] = {meshRenderer("sphere", "materials/Token.json")};
    Json token = placed(numbered("Token", k), id, mark);
    token["scale"] = vec(Point{kTokenScale, kTokenScale, kTokenScale});
    Json fields{{"TargetDiamond", refTo(hidden)}};
    token["children"] = {orb};
    // The sparks and the reference to them are added together, so an undressed token never points
    // at a missing effect. They come after the orb, which stays child 0.
    if (dressed) {
        fields["TriggeParticle"] = refTo(id + "Sparks");
        token["children"].push_back(burst("Sparks", id + "Sparks", "#B48CFF", 16));
    }
    // Here the scale enlarges the collider, the reverse of the diamond's case: a reach of 1.5 is
    // written as 0.5 and tripled back.
    token["components"] = {sphereTrigger(radius / kTokenScale), component("FuCollection", fields)};
    tokens.push_back(std::move(token));
    // The diamond is added beside the token, not under it, so the token's scale of 3 does not act
    // on it and its third holds. The "tokenDiamond" ids keep it apart from the free diamonds,
    // which are numbered from 1 as well.
    tokens.push_back(diamond(numbered("TokenDiamond", k), hidden, mark, radius, dressed));
}

Json mooncake(const MooncakeMark& mooncake, std::size_t k, double radius) {
    Json cake = object("Cake");
    cake["position"] = vec(Point{0, 0.1, 0});
    // A quarter turn about x lays the cylinder's short axis along the road, so the flat cake
    // stands on edge with its round face across the road.
    cake["rotation"] = vec(platform::Vec3{90, 0, 0});
    cake["scale"] = vec(Point{1, 0.25, 1});
    cake["components"] = {meshRenderer("cylinder", "materials/Mooncake.json")};
    Json entry = placed(numbered("Mooncake", k), numbered("mooncake", k), mooncake.mark);
    // The entry itself is unscaled, only the cake below it is, so the radius goes in as it is. ID
    // comes from the layout, while K serves just to name the object.
    entry["components"] = {
        sphereTrigger(radius),
        component("Mooncake", {{"ID", mooncake.id}, {"effect", templates::MooncakeEffect}})};
    entry["children"] = {cake};
    return entry;
}

} // namespace

// The one place that spells an icon's id, used both by the crown that refers to it and by the icon
// that carries it. K counts from 1, giving "crownIcon1" for the first.
std::string crownIconId(int k) {
    return numbered("crownIcon", static_cast<std::size_t>(k));
}

// Appends to OBJECTS and leaves what it already holds. One radius from the layout serves every
// kind. The groups get no pose of their own, so the marks inside them are used as they stand. A
// kind without marks leaves no empty group behind.
void addCollectibles(Json& objects, const TrackLayout& layout, bool dressed) {
    const CollectibleLayout& items = layout.collectibles;
    const double radius = items.radius;
    // Checkpoints, crowns and mooncakes belong to the dressed level alone; diamonds and tokens
    // below are made either way and only lose their effects.
    if (dressed && !items.checkpoints.empty()) {
        Json checkpoints = Json::array();
        for (std::size_t i = 0; i < items.checkpoints.size(); ++i) {
            checkpoints.push_back(checkpoint(items.checkpoints[i], i + 1, radius));
        }
        objects.push_back(parent("CheckPoints", std::move(checkpoints)));
    }
    if (dressed && !items.crowns.empty()) {
        Json crowns = Json::array();
        for (std::size_t i = 0; i < items.crowns.size(); ++i) {
            addCrown(crowns, items.crowns[i], i + 1, radius);
        }
        objects.push_back(parent("Crowns", std::move(crowns)));
    }
    if (!items.diamonds.empty()) {
        Json diamonds = Json::array();
        for (std::size_t i = 0; i < items.diamonds.size(); ++i) {
            diamonds.push_back(diamond(numbered("Diamond", i + 1), numbered("diamond", i + 1),
                                       items.diamonds[i], radius, dressed));
        }
        objects.push_back(parent("Diamonds", std::move(diamonds)));
    }
    if (!items.tokens.empty()) {
        Json tokens = Json::array();
        for (std::size_t i = 0; i < items.tokens.size(); ++i) {
            addToken(tokens, items.tokens[i], i + 1, radius, dressed);
        }
        objects.push_back(parent("Tokens", std::move(tokens)));
    }
    if (dressed && !items.mooncakes.empty()) {
        Json mooncakes = Json::array();
        for (std::size_t i = 0; i < items.mooncakes.size(); ++i) {
            mooncakes.push_back(mooncake(items.mooncakes[i], i + 1, radius));
        }
        objects.push_back(parent("Mooncakes", std::move(mooncakes)));
    }
}

// Always returns three icons, whatever the layout holds. Their positions are relative to the
// camera, so they have to be placed under it.
Json crownIcons() {
    Json icons = Json::array();
    for (int k = 1; k <= 3; ++k) {
        // A second quad with the "on" material over the icon's own "off" one. It gets no offset or
        // scale, so it covers the icon exactly.
        Json overlay = object("Filled");
        overlay["components"] = {component("MeshRenderer", {{"mesh", "quad"},
                                                            {"material", "materials/CrownIconWhiteOn.json"},
                                                            {"castShadows", false},
                                                            {"receiveShadows", false}})};
        Json icon = object(numbered("CrownIcon", static_cast<std::size_t>(k)));
        icon["id"] = crownIconId(k);
        // Four units ahead of the camera, side by side in the top right of the view, clear of
        // the track ahead (it runs up the middle) and inside the view from 4:3 to wider.
        icon["position"] = vec(Point{1.1 + 0.4 * (k - 1), 1.36, 4});
        icon["scale"] = vec(Point{0.36, 0.36, 0.36});
        icon["components"] = {component("MeshRenderer", {{"mesh", "quad"},
                                                         {"material", "materials/CrownIconWhiteOff.json"},
                                                         {"castShadows", false},
                                                         {"receiveShadows", false}}),
                              component("CrownIcon", {{"IconType", "White"},
                                                      {"WhiteOn", "materials/CrownIconWhiteOn.json"},
                                                      {"WhiteOff", "materials/CrownIconWhiteOff.json"},
                                                      {"BlackOn", "materials/CrownIconBlackOn.json"},
                                                      {"BlackOff", "materials/CrownIconBlackOff.json"}})};
        icon["children"] = {overlay};
        icons.push_back(std::move(icon));
    }
    return icons;
}

} // namespace levelgen
