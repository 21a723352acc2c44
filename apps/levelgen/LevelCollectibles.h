#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "Track.h"
#include "TrackLayout.h"

namespace levelgen {

namespace templates {
inline constexpr const char* DiamondEffect = "templates/DiamondEffect.json";
inline constexpr const char* CrownEffect = "templates/CrownEffect.json";
inline constexpr const char* MooncakeEffect = "templates/MooncakeEffect.json";
} // namespace templates

// The material the line colours its diamonds with (MainLine's DiamondMaterial).
inline constexpr const char* kDiamondMaterial = "materials/Diamond.json";
inline constexpr const char* kDiamondColor = "#7FE8FF";

// The id of crown icon K (1 to 3), which crown K along the path lights.
std::string crownIconId(int k);

// Everything the line picks up along the path, grouped by kind under parent objects at the
// origin: checkpoints, crowns with their triggers, diamonds, gem tokens with the diamonds they
// hide, mooncakes. With DRESSED false, only the diamonds and tokens, without their effects.
void addCollectibles(nlohmann::json& objects, const TrackLayout& layout, bool dressed);

// The three crown icons, for the level camera's children: in the top of the view, each an
// empty crown with the filled one as its overlay (child 0).
nlohmann::json crownIcons();

} // namespace levelgen
