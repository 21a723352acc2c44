#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace levelgen {

// What the level menu shows of a level, read from the level's own scene: its record key,
// names, diamonds, crowns, music and the colours and fog it plays in.
struct LevelLook {
    std::string sceneName;
    std::string compareLevelName;
    std::vector<std::string> levelName;
    int maxDiamondCount = 10;
    bool hasCrown = true;
    std::string music;           // the line's clip
    nlohmann::json lineColor;    // as the scene writes colours
    nlohmann::json backgroundColor;
    double fogStart = 0;
    double fogEnd = 80;
};

// Reads LEVEL_SCENE (a level scene file's JSON, with its MainLine); nothing, with ERROR,
// when it has no line.
std::optional<LevelLook> readLevelLook(const nlohmann::json& levelScene, const std::string& sceneName,
                                       std::string& error);

// How much of a level's opening its preview copies, and how small.
struct PreviewRule {
    double reach = 90;   // from the line's start, across the ground
    double scale = 0.2;  // of the copy
};

// The level's 3D preview: a small copy of the road, walls and decoration within REACH of the
// line's start, centred on the copy's origin. One object named NAME; the copies are the
// level's own template instances (colliders included: nothing in the menu moves into them).
nlohmann::json levelPreview(const nlohmann::json& levelScene, const std::string& name, const PreviewRule& rule = {});

} // namespace levelgen
