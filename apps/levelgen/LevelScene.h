#pragma once

#include <nlohmann/json.hpp>

#include "Track.h"

namespace levelgen {

// Template files the generated scenes name; they ship under assets/templates/.
namespace templates {
inline constexpr const char* RoadBlock = "templates/RoadBlock.json";
inline constexpr const char* Wall = "templates/Wall.json";
inline constexpr const char* Decoration = "templates/Decoration.json";
inline constexpr const char* Scenery = "templates/Scenery.json"; // a decoration without a collider
inline constexpr const char* LineTail = "templates/LineTail.json";
inline constexpr const char* DieCube = "templates/DieCube.json";
inline constexpr const char* TapEffect = "templates/TapEffect.json";
inline constexpr const char* BrokenSound = "templates/BrokenSound.json";
inline constexpr const char* CrownSound1 = "templates/CrownSound1.json";
inline constexpr const char* CrownSound2 = "templates/CrownSound2.json";
inline constexpr const char* CrownSound3 = "templates/CrownSound3.json";
} // namespace templates

// The complete level scene of TRACK: the line with its body, music, skins and trail, the
// road, walls, tap guides and decorations along the path, the collectibles, the camera rig
// (with the crown icons), the light, the start page, the ending, the revival screen, the
// game-over panel and the loading page.
nlohmann::json makeLevelScene(const Track& track);

// Only the line (a MainLine on a unit box body, no music, skins, camera or screens) and
// what stands along the path: road, walls, tap guides, decorations, diamonds and tokens.
// What the stress benchmark plays.
nlohmann::json makeTrackScene(const Track& track);

} // namespace levelgen
