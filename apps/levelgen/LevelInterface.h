#pragma once

#include <nlohmann/json.hpp>

#include "Track.h"

namespace levelgen {

// Ids by which the parts of a generated level name each other.
namespace ids {
inline constexpr const char* Line = "line";
inline constexpr const char* Camera = "camera";
inline constexpr const char* CameraRig = "cameraRig";
inline constexpr const char* Sun = "sun";
inline constexpr const char* LineBase = "lineBase";
inline constexpr const char* Guides = "guides";
inline constexpr const char* Ending = "ending";
inline constexpr const char* StartPage = "startPage";
inline constexpr const char* GameOver = "gameOver";
inline constexpr const char* Revival = "revival";
inline constexpr const char* LoadingPage = "loadingPage";
// A challenge level's score and the last tap's rating.
inline constexpr const char* ScoreText = "scoreText";
inline constexpr const char* RatingText = "ratingText";
} // namespace ids

// The level's canvas: the scene's text table, the start page (the level's name and a hint
// to tap), the game-over panel and, in a level with checkpoints or crowns, the revival
// screen; both hidden until the line shows them. A challenge level has the score and the
// rating word instead of the start page.
nlohmann::json levelCanvas(const Track& track);

// The loading page, hidden until the game-over panel's buttons use it. A root object, as
// it must outlive the scene.
nlohmann::json loadingPage();

} // namespace levelgen
