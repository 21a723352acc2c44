#pragma once

#include "interfaces/LoadingPage.h"
#include "main/MainLine.h"
#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/scene3d/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace Tessaro::interfaces {

// The end-of-run panel: shown by the line (it activates this object) after a crash without
// revival, after a declined revival, and at a win. While active it shows, from the line, the
// level's name, the run's percentage, diamonds and crowns, and the perfect badge.
class GameOver : public platform::Component {
public:
    platform::Ref<platform::Text> LevelNameText;
    platform::Ref<platform::Text> DiamondText;
    platform::Ref<platform::Text> PercentageText;
    platform::Ref<platform::RawImage> NormalCrown1;
    platform::Ref<platform::RawImage> NormalCrown2;
    platform::Ref<platform::RawImage> NormalCrown3;
    platform::Ref<platform::RawImage> PerfectCrown1;
    platform::Ref<platform::RawImage> PerfectCrown2;
    platform::Ref<platform::RawImage> PerfectCrown3;
    // Badge of a perfect run.
    platform::Ref<platform::Image> PerfectImage;
    // The level's "Perfect_HasCrown" record was last read as 1. Shared by every panel for
    // the life of the process: a stored value other than 0 or 1 keeps what an earlier read set.
    static inline bool IsPerfect = false;
    // Lit and grey crowns of each set.
    platform::Asset<platform::Texture> NormalCrown;
    platform::Asset<platform::Texture> NormalCrown_Grey;
    platform::Asset<platform::Texture> PerfectCrown;
    platform::Asset<platform::Texture> PerfectCrown_Grey;
    platform::Ref<LoadingPage> loadingPage;

    void onCreate() override;
    void onUpdate() override;

    // Shows the perfect crown set (PERFECT) or the normal one, this run's crowns lit.
    void Crown(bool Perfect);
    // The menu button: "Menu" from a normal level, "Challenge" from a challenge level.
    void BackToMenu();
    // The retry button: the active scene again, through the loading page.
    void ReloadLevel();

    static void describe(platform::Describer<GameOver>& d);

private:
    // The level's line, found at creation.
    platform::Ref<main::MainLine> MainLine;
    // The run's percentage, for display.
    float NowPer = 0;
};

} // namespace Tessaro::interfaces
