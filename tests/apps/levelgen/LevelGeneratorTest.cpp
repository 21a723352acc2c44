#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "TrackLayout.h"
#include "TrackLimits.h"

namespace {

using levelgen::Box;
using levelgen::Point;

nlohmann::json minimalTrack() {
    return {{"name", "T"},
            {"recordKey", "T"},
            {"displayNames", {"a", "b", "c", "d", "e"}},
            {"speed", 2},
            {"music", {{"clip", "music/demo.ogg"}, {"bpm", 100}}},
            {"turns", {2, 3.5, 6}}};
}

levelgen::Track parsed(const nlohmann::json& json) {
    std::vector<std::string> errors;
    auto track = levelgen::parseTrack(json, errors);
    EXPECT_TRUE(track.has_value()) << (errors.empty() ? "" : errors.front());
    return track.value_or(levelgen::Track{});
}

void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

// The ends of a road block along its heading.
std::pair<Point, Point> ends(const Box& box) {
    const Point half = levelgen::headingDirection(box.rotation) * (0.5 * box.size.z);
    return {box.center - half + Point{0, 0.5 * box.size.y - levelgen::kRoadTop, 0},
            box.center + half + Point{0, 0.5 * box.size.y - levelgen::kRoadTop, 0}};
}

TEST(TrackTest, BadDescriptionsNameTheField) {
    const std::vector<std::pair<std::function<void(nlohmann::json&)>, std::string>> cases = {
        {[](auto& j) { j.erase("name"); }, "name: missing"},
        {[](auto& j) { j["displayNames"] = {"a", "b"}; }, "displayNames: expected 5 texts"},
        {[](auto& j) { j["turns"] = {2, 2}; }, "turns[1]: beats must rise"},
        {[](auto& j) { j["turns"] = {0}; }, "turns[0]: beats must rise"},
        {[](auto& j) { j["music"].erase("bpm"); }, "music.bpm: missing"},
        {[](auto& j) { j["speed"] = -1; }, "speed: expected a speed factor from 0.1 to 20"},
        {[](auto& j) { j["ending"] = {{"beat", 5}}; }, "ending.beat: expected a beat after the last turn"},
        {[](auto& j) { j["walls"] = {{"every", 1.5}}; }, "walls.every: expected a whole number"},
        {[](auto& j) { j["guides"] = "sometimes"; }, "guides: expected \"shown\""},
        {[](auto& j) { j["decorations"] = {{"perSegmnet", 3}}; }, "decorations.perSegmnet: unknown key"},
        {[](auto& j) { j["timingWindowMs"] = 39; }, "timingWindowMs: expected milliseconds from 40 to 250"},
        // Numbers that would fill the memory (a road of a billion beats, a million boxes a run)
        // or that the game cannot hold (bpm 1e-300 puts every corner at infinity).
        {[](auto& j) { j["endBeat"] = 1e9; },
         "endBeat: expected a beat after the last turn and the ending, within the 20 minutes a level may last "
         "(beat 2000 at 100 BPM)"},
        {[](auto& j) { j["ending"] = {{"beat", 1e9}}; }, "ending.beat: expected a beat after the last turn, within"},
        {[](auto& j) { j["turns"].push_back(1e12); }, "turns[3]: beat 1e+12 is not within the 20 minutes"},
        {[](auto& j) { j["turns"] = nlohmann::json(10001, 1); }, "turns: at most 10000 turns, not 10001"},
        {[](auto& j) { j["decorations"] = {{"perSegment", 1e6}}; },
         "decorations.perSegment: expected a whole number from 0 to 32"},
        {[](auto& j) { j["decorations"] = {{"maxSize", 1e30}}; }, "decorations.maxSize: expected a size above 0"},
        {[](auto& j) { j["road"] = {{"width", 1e30}}; }, "road.width: expected a width from 1.2 to 20"},
        {[](auto& j) { j["walls"] = {{"height", 1e300}}; }, "walls.height: expected a height above 0, at most 20"},
        {[](auto& j) { j["ending"] = {{"beat", 7}, {"winWaitSeconds", 1e9}}; },
         "ending.winWaitSeconds: expected seconds from 0 to 30"},
        {[](auto& j) { j["music"]["bpm"] = 1e-300; }, "music.bpm: expected beats per minute from 10 to 1000"},
        {[](auto& j) { j["speed"] = 1e300; }, "speed: expected a speed factor from 0.1 to 20"},
        {[](auto& j) { j["timingWindowMs"] = 1e300; }, "timingWindowMs: expected milliseconds from 40 to 250"},
        {[](auto& j) { j["camera"] = {{"addPosition", {0, 1e300, 0}}}; },
         "camera.addPosition: expected [x, y, z], each from -10000 to 10000"},
        {[](auto& j) { j["camera"] = {{"distance", 1e300}}; }, "camera.distance: expected a distance from 0 to 1000"},
    };
    for (const auto& [spoil, expected] : cases) {
        nlohmann::json json = minimalTrack();
        spoil(json);
        std::vector<std::string> errors;
        EXPECT_FALSE(levelgen::parseTrack(json, errors).has_value()) << expected;
        ASSERT_FALSE(errors.empty()) << expected;
        EXPECT_NE(errors.front().find(expected), std::string::npos) << errors.front();
    }
}

// The limits themselves must make a level of bounded size: the longest, widest road at the
// fastest speed, running diagonally (its bounding box grows with its length squared), and the
// most turns with the most decorations each.
TEST(TrackLayoutTest, ATrackAtTheLimitsLaysOut) {
    nlohmann::json json = minimalTrack();
    json["headings"] = {{0, 80, 0}, {0, 10, 0}};
    json["speed"] = levelgen::kMaxSpeed;
    json["timingWindowMs"] = levelgen::kMaxTimingWindowMs;
    json["road"] = {{"width", levelgen::kMaxRoadSize}, {"height", levelgen::kMaxRoadSize}};
    json["walls"] = {{"height", levelgen::kMaxRoadSize}, {"thickness", levelgen::kMaxRoadSize}};
    json["decorations"] = {{"perSegment", levelgen::kMaxDecorationsPerSegment},
                           {"maxOffset", levelgen::kMaxDecorationOffset},
                           {"maxSize", levelgen::kMaxDecorationSize}};
    const double lastBeat = levelgen::kMaxLevelSeconds * 100 / 60; // at 100 BPM
    json["turns"] = {lastBeat - 1};
    json["ending"] = {{"beat", lastBeat}, {"winWaitSeconds", levelgen::kMaxEndingSeconds}};
    const levelgen::TrackLayout longest = levelgen::layOutTrack(parsed(json));
    EXPECT_EQ(longest.roadBlocks.size(), 2u);
    EXPECT_LE(longest.decorations.size(), 2u * levelgen::kMaxDecorationsPerSegment);

    json["turns"] = nlohmann::json::array();
    for (std::size_t i = 1; i <= levelgen::kMaxTurns; ++i) {
        json["turns"].push_back(static_cast<double>(i) * (lastBeat - 1) / levelgen::kMaxTurns);
    }
    const levelgen::TrackLayout most = levelgen::layOutTrack(parsed(json));
    EXPECT_EQ(most.corners.size(), levelgen::kMaxTurns);
    EXPECT_LE(most.decorations.size(), (levelgen::kMaxTurns + 1) * levelgen::kMaxDecorationsPerSegment);
}

TEST(TrackLayoutTest, CornersLieWhereTheLineIsAtEachTurningBeat) {
    const levelgen::Track track = parsed(minimalTrack());
    const levelgen::TrackLayout layout = levelgen::layOutTrack(track);
    // Speed 2 runs 10 units a second; at 100 beats a minute a beat is 0.6 s, 6 units.
    const std::vector<Point> corners{{12, 0, 0}, {12, 0, 9}, {27, 0, 9}};
    ASSERT_EQ(layout.corners.size(), corners.size());
    ASSERT_EQ(layout.roadBlocks.size(), corners.size() + 1);
    Point previous{};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        expectNear(layout.corners[i], corners[i]);
        const auto [from, to] = ends(layout.roadBlocks[i]);
        expectNear(from, previous);
        expectNear(to, corners[i]);
        expectNear(layout.cornerBlocks[i + 1].center, corners[i] + Point{0, levelgen::kRoadTop - 0.5, 0});
        previous = corners[i];
    }
    // With no ending the road runs on four beats past the last turn, on the second heading.
    expectNear(ends(layout.roadBlocks.back()).second, Point{27, 0, 33});
    EXPECT_DOUBLE_EQ(layout.roadBlocks[0].center.y + 0.5 * layout.roadBlocks[0].size.y, levelgen::kRoadTop);
}

TEST(TrackLayoutTest, WallsStandAheadOfTheChosenCornersButNeverOnTheRoad) {
    nlohmann::json json = minimalTrack();
    json["walls"] = {{"every", 2}, {"thickness", 0.5}};
    levelgen::TrackLayout layout = levelgen::layOutTrack(parsed(json));
    ASSERT_EQ(layout.walls.size(), 1u); // corner 2 of 3
    // Corner 2 ends a leg along +z: the wall's face stands half a road, half a line and a
    // contact margin beyond it; the wall rises 1.5 above the road from the road's bottom.
    EXPECT_DOUBLE_EQ(layout.roadWidth, 1.5);
    expectNear(layout.walls[0].center, Point{12, levelgen::kRoadTop + 0.25, 9 + 0.75 + 0.55 + 0.25});
    EXPECT_DOUBLE_EQ(layout.walls[0].size.y, 2.5);

    // A tenth of a beat after corner 1 the road folds back right beside its wall.
    json["turns"] = {2, 2.1, 6};
    json["walls"] = {{"every", 1}};
    layout = levelgen::layOutTrack(parsed(json));
    ASSERT_EQ(layout.walls.size(), 2u);
    EXPECT_GT(layout.walls[0].center.z, 1.0); // only corners 2 and 3 keep theirs
}

// Whatever way the path runs, the catch floor lies under all of it, out of the ground ray's
// reach, and reaches beyond the road as far as a falling line runs in a second.
TEST(TrackLayoutTest, TheCatchFloorCoversTheWholeTrackBelowTheRoad) {
    nlohmann::json json = minimalTrack();
    json["headings"] = {{0, 0, 0}, {0, 90, 0}}; // +z first
    json["walls"] = nlohmann::json::object();
    const levelgen::TrackLayout layout = levelgen::layOutTrack(parsed(json));
    const Box& floor = layout.catchFloor;
    const double floorTop = floor.center.y + 0.5 * floor.size.y;
    const double speed = 10; // units a second at speed factor 2
    for (const auto* boxes : {&layout.roadBlocks, &layout.cornerBlocks, &layout.walls}) {
        for (const Box& box : *boxes) {
            EXPECT_LT(floorTop, box.center.y - 0.5 * box.size.y - 1);
            for (const Point& end : {ends(box).first, ends(box).second}) {
                EXPECT_LT(std::abs(end.x - floor.center.x), 0.5 * floor.size.x - speed);
                EXPECT_LT(std::abs(end.z - floor.center.z), 0.5 * floor.size.z - speed);
            }
        }
    }
    EXPECT_GT(floorTop, levelgen::kRoadTop - 5); // a fall lasts about a second
}

TEST(TrackLayoutTest, DecorationsRepeatForASeedAndKeepClearOfTheRoad) {
    nlohmann::json json = minimalTrack();
    json["turns"] = {1, 2, 3, 4, 5, 6, 7, 8};
    json["decorations"] = {{"perSegment", 10}, {"minOffset", 3}, {"maxOffset", 8}, {"seed", 3}};
    const levelgen::TrackLayout first = levelgen::layOutTrack(parsed(json));
    const levelgen::TrackLayout again = levelgen::layOutTrack(parsed(json));
    json["decorations"]["seed"] = 4;
    const levelgen::TrackLayout other = levelgen::layOutTrack(parsed(json));

    ASSERT_GT(first.decorations.size(), 70u); // nearly all of the 90 find room
    ASSERT_EQ(first.decorations.size(), again.decorations.size());
    for (std::size_t i = 0; i < first.decorations.size(); ++i) {
        expectNear(first.decorations[i].center, again.decorations[i].center);
    }
    EXPECT_NE(first.decorations[0].center.x, other.decorations[0].center.x);

    // Every road block is axis-aligned here: check the gap on the ground directly.
    for (const Box& decoration : first.decorations) {
        for (const Box& road : first.roadBlocks) {
            const bool alongX = std::abs(levelgen::headingDirection(road.rotation).x) > 0.5;
            const double roadHalfX = 0.5 * (alongX ? road.size.z : road.size.x);
            const double roadHalfZ = 0.5 * (alongX ? road.size.x : road.size.z);
            const double gapX = std::abs(decoration.center.x - road.center.x) - roadHalfX - 0.5 * decoration.size.x;
            const double gapZ = std::abs(decoration.center.z - road.center.z) - roadHalfZ - 0.5 * decoration.size.z;
            EXPECT_GE(std::max(gapX, gapZ), 0.5 - 1e-9);
        }
    }
}

} // namespace
