/*
 * Rewrites a shared material in two situations: at creation, to reset it to its start look, and
 * when an accepted line enters. Both paths set the optional texture first and then choose between
 * a glow and a plain colour, with setGlow serving both. Only the plain colour on entry goes
 * through the TweenSystem; the other changes are immediate.
 */
#include "inGame/MaterialChanger.h"

#include "Collections/CheckPointTrigger.h"
#include "Collections/CrownTrigger.h"
#include "inGame/EnteringLine.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/scene3d/RenderTweens.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::inGame {

namespace {

const platform::RegisterComponent<MaterialChanger> registration{"MaterialChanger"};

// White main colour, the glow in GLOW and switched on.
void setGlow(platform::Material& material, platform::Color glow) {
    // White replaces whatever main colour an earlier plain change left, so that tint does not stay
    // under the glow.
    material.setColor(platform::Color::white());
    material.setColor(platform::Material::kEmissionColor, glow);
    material.enableKeyword(platform::Material::kEmissionKeyword);
}

} // namespace

void MaterialChanger::onCreate() {
    if (!OriginOnStart || !Material) {
        return;
    }
    if (DoTexture) {
        Material->setMainTexture(StartTexture.resource);
    }
    // StartColor has two roles: the emission colour when the start look glows, the main colour
    // when it does not.
    if (StartLightMaterial) {
        setGlow(*Material, StartColor);
    } else {
        Material->setColor(StartColor);
        Material->disableKeyword(platform::Material::kEmissionKeyword);
    }
}

bool MaterialChanger::actsForStoppedLine() const {
    // Looks on this component's own object; either of the two components is enough.
    return getComponent<Collections::CrownTrigger>() != nullptr ||
           getComponent<Collections::CheckPointTrigger>() != nullptr;
}

void MaterialChanger::onTriggerEnter(const platform::Contact& other) {
    const main::MainLine* line = enteringLine(other);
    // A running line passes without the component lookup, since actsForStoppedLine is evaluated
    // only when Is_Stop is set.
    if (line == nullptr || !Material || (line->Is_Stop && !actsForStoppedLine())) {
        return;
    }
    // Must stay ahead of the colour choice: the glow branch returns early and would otherwise skip
    // the texture.
    if (DoTexture) {
        Material->setMainTexture(Texture.resource);
    }
    if (LightMaterial) {
        setGlow(*Material, Color);
        return;
    }
    // The emission goes off at once while the main colour takes Time to arrive. With Time at 2, a
    // glowing material loses its glow at entry and reaches Color two seconds later.
    Material->disableKeyword(platform::Material::kEmissionKeyword);
    world().system<platform::TweenSystem>().play(
        platform::tweenMaterialColor(Material, Color, Time).withEase(platform::Ease::InOutSine));
}

void MaterialChanger::describe(platform::Describer<MaterialChanger>& d) {
    d.field("Material", &MaterialChanger::Material)
        .field("OriginOnStart", &MaterialChanger::OriginOnStart)
        .field("DoTexture", &MaterialChanger::DoTexture)
        .field("StartLightMaterial", &MaterialChanger::StartLightMaterial)
        .field("StartColor", &MaterialChanger::StartColor)
        .field("StartTexture", &MaterialChanger::StartTexture)
        .field("LightMaterial", &MaterialChanger::LightMaterial)
        .field("Color", &MaterialChanger::Color)
        .field("Texture", &MaterialChanger::Texture)
        .field("Time", &MaterialChanger::Time);
}

} // namespace Tessaro::inGame
