#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CollectiblePlaces.h"
#include "LevelScene.h"
#include "TrackLayout.h"

namespace {

using Json = nlohmann::json;
using levelgen::Point;

// Speed 2 runs 10 units a second; at 100 beats a minute a beat is 6 units. The corners lie at
// beats 2, 3.5 and 6; the road ends at beat 10. A collectible keeps 0.33 beats from them.
Json baseTrack() {
    return {{"name", "T"},
            {"recordKey", "T"},
            {"displayNames", {"a", "b", "c", "d", "e"}},
            {"speed", 2},
            {"music", {{"clip", "music/demo.ogg"}, {"bpm", 100}}},
            {"turns", {2, 3.5, 6}}};
}

levelgen::Track parsed(const Json& json) {
    std::vector<std::string> errors;
    auto track = levelgen::parseTrack(json, errors);
    EXPECT_TRUE(track.has_value()) << (errors.empty() ? "" : errors.front());
    return track.value_or(levelgen::Track{});
}

TEST(CollectiblesTest, BadPlacesNameTheKey) {
    const std::vector<std::pair<Json, std::string>> cases = {
        {{{"checkpoints", 3}}, "checkpoints: expected an array"},
        {{{"diamonds", {true}}}, "diamonds[0]: expected a beat, {\"beat\": B} or {\"distance\": D}"},
        {{{"diamonds", {-1}}}, "diamonds[0]: expected a beat after 0"},
        {{{"diamonds", {{{"beat", 1}, {"distance", 6}}}}},
         "diamonds[0]: give either \"beat\" or \"distance\""},
        {{{"tokens", {{{"beta", 1}}}}}, "tokens[0].beta: unknown key"},
        {{{"crowns", {1, 2.75, 4.5, 5}}}, "crowns: at most 3 crowns"},
        {{{"mooncakes", {1}}}, "mooncakes[0]: expected {\"beat\": B, ...}"},
        {{{"mooncakes", {{{"beat", 1}}}}}, "mooncakes[0].id: missing"},
        {{{"mooncakes", {{{"beat", 1}, {"id", 0}}}}}, "mooncakes[0].id: expected a whole number, 1 or more"},
        {{{"mooncakes", {{{"beat", 1}, {"id", 2}}, {{"beat", 5}, {"id", 2}}}}},
         "mooncakes[1].id: 2 is mooncakes[0]'s already"},
        {{{"checkpoints", {0.2}}},
         "checkpoints[0]: at beat 0.2, too near the start: keep 0.3278 beats from it"},
        {{{"diamonds", {2.2}}},
         "diamonds[0]: at beat 2.2, on the corner of turns[0] (beat 2), where the line turns"},
        {{{"diamonds", {{{"distance", 19.5}}}}},
         "diamonds[0]: at beat 3.25, on the corner of turns[1] (beat 3.5)"},
        {{{"crowns", {5.8}}}, "crowns[0]: at beat 5.8, on the corner of turns[2] (beat 6)"},
        {{{"tokens", {9.8}}}, "tokens[0]: at beat 9.8, too near or past the road's end at beat 10"},
        {{{"ending", {{"beat", 8}}}, {"diamonds", {8.5}}},
         "diamonds[0]: at beat 8.5, too near or past the ending at beat 8"},
        {{{"diamonds", {1}}, {"tokens", {1.2}}}, "tokens[0]: at beat 1.2, where diamonds[0] stands (beat 1)"},
    };
    for (const auto& [extra, expected] : cases) {
        Json json = baseTrack();
        json.update(extra);
        std::vector<std::string> errors;
        EXPECT_FALSE(levelgen::parseTrack(json, errors).has_value()) << expected;
        ASSERT_FALSE(errors.empty()) << expected;
        EXPECT_NE(errors.front().find(expected), std::string::npos) << errors.front();
    }
}

TEST(CollectiblesTest, TheyLieOnThePathAtTheLinesCentreFacingAlongIt) {
    Json json = baseTrack();
    // Beat 4.5 is 27 units along: 6 units into the third run, which heads along +x from (12, 0, 9).
    json["diamonds"] = {4.5, {{"distance", 6}}};
    json["crowns"] = {5, 1.5};
    json["mooncakes"] = {{{"beat", 2.75}, {"id", 7}}};
    const levelgen::TrackLayout layout = levelgen::layOutTrack(parsed(json));
    const auto& items = layout.collectibles;
    ASSERT_EQ(items.diamonds.size(), 2u);
    // In the order the line meets them.
    const std::vector<std::pair<Point, platform::Vec3>> expected{{{6, 0, 0}, {0, 90, 0}},
                                                                 {{18, 0, 9}, {0, 90, 0}}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(items.diamonds[i].at.x, expected[i].first.x, 1e-9);
        EXPECT_NEAR(items.diamonds[i].at.y, 0, 1e-9);
        EXPECT_NEAR(items.diamonds[i].at.z, expected[i].first.z, 1e-9);
        EXPECT_EQ(items.diamonds[i].heading.y, expected[i].second.y);
    }
    ASSERT_EQ(items.crowns.size(), 2u);
    EXPECT_NEAR(items.crowns[0].at.x, 9, 1e-9);
    EXPECT_NEAR(items.crowns[1].at.x, 21, 1e-9);
    EXPECT_NEAR(items.crowns[1].at.z, 9, 1e-9);
    ASSERT_EQ(items.mooncakes.size(), 1u);
    EXPECT_NEAR(items.mooncakes[0].mark.at.z, 4.5, 1e-9); // on the run along +z
    EXPECT_EQ(items.mooncakes[0].mark.heading.y, 0);
    EXPECT_EQ(items.mooncakes[0].id, 7);
}

// The objects of the generated scene by id, searched through every child.
void collectIds(const Json& objects, std::map<std::string, const Json*>& out) {
    for (const Json& object : objects) {
        if (object.contains("id")) {
            out[object["id"].is_string() ? object["id"].get<std::string>() : object["id"].dump()] = &object;
        }
        if (object.contains("children")) {
            collectIds(object["children"], out);
        }
    }
}

const Json* componentOf(const Json& object, const std::string& type) {
    if (!object.contains("components")) {
        return nullptr;
    }
    for (const Json& component : object["components"]) {
        if (component["type"] == type) {
            return &component;
        }
    }
    return nullptr;
}

const Json& fieldsOf(const Json& object, const std::string& type) {
    static const Json none = Json::object();
    const Json* component = componentOf(object, type);
    return component && component->contains("fields") ? (*component)["fields"] : none;
}

std::string refOf(const Json& field) {
    return field.value("ref", "");
}

// A level whose corners the timing window widens: speed 6 at 75 ms reaches 2.8 units beside the path.
Json fastTrackWithEverything() {
    Json json = baseTrack();
    json["speed"] = 6;
    json["timingWindowMs"] = 75;
    json["checkpoints"] = {1};
    json["crowns"] = {2.75, 4.75, 8};
    json["diamonds"] = {1.5, 5.4};
    json["tokens"] = {4.25};
    json["mooncakes"] = {{{"beat", 9}, {"id", 4}}};
    return json;
}

// Every volume is centred on the path at the line's centre height, and reaches as far beside it
// as a line that turned within the timing window runs, so that line passes through it.
TEST(CollectiblesTest, EveryVolumeCatchesALineAnywhereOnTheRoad) {
    const levelgen::Track track = parsed(fastTrackWithEverything());
    const double reach = levelgen::cornerReach(track);
    ASSERT_GT(reach, 2.5);
    const Json scene = levelgen::makeLevelScene(track);
    std::map<std::string, const Json*> objects;
    collectIds(scene["objects"], objects);
    int volumes = 0;
    for (const auto& [id, object] : objects) {
        const Json& entry = *object;
        const bool sphere = componentOf(entry, "SphereCollider") != nullptr;
        const bool gate = componentOf(entry, "CheckPointTrigger") || componentOf(entry, "CrownTrigger");
        if (!sphere && !gate) {
            continue;
        }
        ++volumes;
        EXPECT_DOUBLE_EQ(entry["position"][1].get<double>(), 0.0) << id;
        if (sphere) {
            const double scale = entry.value("scale", Json{1, 1, 1})[0].get<double>();
            // Up to the centre of such a line (to the file's rounding): it runs half its width into the
            // volume.
            EXPECT_GT(fieldsOf(entry, "SphereCollider")["radius"].get<double>() * scale, reach - 1e-3) << id;
        } else {
            const Json& box = fieldsOf(entry, "BoxCollider");
            EXPECT_TRUE(box["isTrigger"].get<bool>()) << id;
            EXPECT_GT(0.5 * box["size"][0].get<double>(), reach) << id;
            // It stands on the road and rises above the line.
            const double bottom = box["center"][1].get<double>() - 0.5 * box["size"][1].get<double>();
            EXPECT_LE(bottom, -0.5) << id;
            EXPECT_GE(bottom + box["size"][1].get<double>(), 0.5) << id;
        }
    }
    // A checkpoint, three crown triggers, two diamonds, a token and its diamond, a mooncake.
    EXPECT_EQ(volumes, 9);
}

// What the screens and the revival need of the level: the counts, the revival screen and its
// buttons, one crown icon per crown, and revivals that resume where the line is put back.
TEST(CollectiblesTest, TheLevelIsWiredForRevivalAndTheScreens) {
    const Json scene = levelgen::makeLevelScene(parsed(fastTrackWithEverything()));
    std::map<std::string, const Json*> objects;
    collectIds(scene["objects"], objects);
    const Json& line = fieldsOf(*objects.at("line"), "MainLine");
    const Json& gui = line["gUIObjects"];
    EXPECT_EQ(gui["LevelInformation"]["MaxDiamondCount"], 3); // the token's diamond counts
    EXPECT_EQ(gui["LevelInformation"]["HasCrown"], true);

    const std::string revivalId = refOf(gui["RevivalInterface"]);
    ASSERT_TRUE(objects.contains(revivalId));
    const Json& revival = *objects.at(revivalId);
    EXPECT_FALSE(revival["active"].get<bool>());
    EXPECT_NE(componentOf(revival, "CanvasGroup"), nullptr);
    const Json& display = fieldsOf(revival, "RevivalInterface");
    EXPECT_NE(componentOf(*objects.at(refOf(display["PercentageText"])), "Text"), nullptr);
    EXPECT_EQ(fieldsOf(*objects.at(refOf(display["PercentageBar"])), "Image")["type"], "Filled");
    // Each button calls its own component; give up must be a child of the screen, which it hides.
    std::map<std::string, std::string> buttons;
    for (const Json& child : revival["children"]) {
        for (const Json& listener : fieldsOf(child, "Button").value("onClick", Json::array())) {
            EXPECT_EQ(refOf(listener["target"]), child["id"]);
            EXPECT_NE(componentOf(child, listener["component"]), nullptr);
            buttons[listener["component"].get<std::string>() + "." + listener["method"].get<std::string>()] =
                child["id"];
        }
    }
    ASSERT_TRUE(buttons.contains("Continue.Click"));
    ASSERT_TRUE(buttons.contains("ExitContinue.click"));
    EXPECT_EQ(refOf(fieldsOf(*objects.at(buttons["Continue.Click"]), "Continue")["ContinueUI"]), revivalId);

    std::set<std::string> icons;
    for (int k = 1; k <= 3; ++k) {
        const Json& crown = *objects.at("crown" + std::to_string(k));
        const Json& fields = fieldsOf(crown, "Crown");
        EXPECT_TRUE(fields["AutoRevivalValue"].get<bool>());
        EXPECT_NE(componentOf(crown["children"].at(0), "MeshRenderer"), nullptr); // the model
        const Json& icon = *objects.at(refOf(fields["CrownIcon"]));
        EXPECT_NE(componentOf(icon, "MeshRenderer"), nullptr);
        EXPECT_NE(componentOf(icon["children"].at(0), "MeshRenderer"), nullptr); // the overlay
        icons.insert(refOf(fields["CrownIcon"]));
        EXPECT_EQ(
            refOf(fieldsOf(*objects.at("crownTrigger" + std::to_string(k)), "CrownTrigger")["TargetCrown"]),
            crown["id"]);
    }
    EXPECT_EQ(icons.size(), 3u);
    // The icons ride with the camera, in its view.
    for (const Json& child : objects.at("camera")->at("children")) {
        icons.erase(child["id"].get<std::string>());
    }
    EXPECT_TRUE(icons.empty());

    const Json& checkpoint = *objects.at("checkpoint1");
    EXPECT_TRUE(fieldsOf(checkpoint, "CheckPointTrigger")["AutoRevivalValue"].get<bool>());
    const Json& marker = *objects.at(refOf(fieldsOf(checkpoint, "CheckPointTrigger")["MainGetting"]));
    ASSERT_EQ(marker["children"].size(), 3u);
    EXPECT_NE(componentOf(marker["children"][1], "MeshRenderer"), nullptr); // goes when reached
    EXPECT_NE(componentOf(marker["children"][2], "ParticleSystem"), nullptr);

    const Json& token = fieldsOf(*objects.at("token1"), "FuCollection");
    EXPECT_NE(componentOf(*objects.at(refOf(token["TargetDiamond"])), "Diamond"), nullptr);
    EXPECT_EQ(fieldsOf(*objects.at("mooncake1"), "Mooncake")["ID"], 4);
}

// A level with nothing to collect keeps its old shape: no revival screen, no crown icons.
TEST(CollectiblesTest, ALevelWithoutThemHasNoRevivalScreen) {
    const Json scene = levelgen::makeLevelScene(parsed(baseTrack()));
    std::map<std::string, const Json*> objects;
    collectIds(scene["objects"], objects);
    const Json& gui = fieldsOf(*objects.at("line"), "MainLine")["gUIObjects"];
    EXPECT_FALSE(gui.contains("RevivalInterface"));
    EXPECT_EQ(gui["LevelInformation"]["MaxDiamondCount"], 0);
    EXPECT_EQ(gui["LevelInformation"]["HasCrown"], false);
    EXPECT_FALSE(objects.contains("revival"));
    EXPECT_FALSE(objects.at("camera")->contains("children"));
}

} // namespace
