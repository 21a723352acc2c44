#pragma once

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/math/Color.h"
#include "platform/scene3d/Material.h"
#include "platform/scene3d/Texture.h"

namespace Tessaro::inGame {

// Changes a material asset, and so everything drawn with it, when the running line enters its
// volume: optionally the main texture, then either a glow (white main colour, emission in
// Color, at once) or a plain main colour faded to Color over Time (in-out-sine). On a
// checkpoint's or crown's object it also acts for the stopped line a revival puts there.
// Material assets outlive the scene; OriginOnStart gives the material its start look again
// when the level is created.
class MaterialChanger : public platform::Component {
public:
    platform::MaterialRef Material;
    bool OriginOnStart = false;
    bool DoTexture = false;
    bool StartLightMaterial = false;
    platform::Color StartColor{1, 1, 1, 1};
    platform::Asset<platform::Texture> StartTexture;
    bool LightMaterial = false;
    platform::Color Color{1, 1, 1, 1};
    platform::Asset<platform::Texture> Texture;
    float Time = 0;

    void onCreate() override;
    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<MaterialChanger>& d);

private:
    // Whether a stopped line counts: on a revival target's object it does.
    bool actsForStoppedLine() const;
};

} // namespace Tessaro::inGame
