#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Routine.h"
#include "platform/scene3d/Sprite.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Tessaro::interfaces {

// One tip of the loading page, in every display language.
struct Tip {
    // By language id.
    std::vector<std::string> tip = std::vector<std::string>(5);

    static void describe(platform::Describer<Tip>& d);
};

// The overlay every player-started scene change goes through. It sits inactive in each scene
// that can leave; the leaving code activates it and calls StartLoading. It then survives the
// change (its root object is kept across scenes), fades out once the new scene is active and
// destroys itself: a page is used once.
class LoadingPage : public platform::Component {
public:
    // The progress bar: its fill runs from 0 to 1.
    platform::Ref<platform::Image> ProcessCube;
    platform::Ref<platform::Text> ProcessText;
    platform::Ref<platform::Image> BackgroundImage;
    platform::Ref<platform::Text> TipsText;
    // At least one entry each; every tip has five texts.
    std::vector<platform::Asset<platform::Sprite>> backgrounds;
    std::vector<Tip> tips;
    // The page's own group opacity, found when it starts.
    platform::Ref<platform::CanvasGroup> canvasGroup;

    // Fades in and picks a background and a tip, on the first frame the page is active.
    void onStart() override;

    // Leaving a level or the challenge scene stops the menu's preview music first; then
    // loads SCENENAME behind the page.
    void StartLoading(std::string SceneName);
    // The loading routine, not started: the game-over screen runs it itself to reload the
    // level, which leaves the preview music alone.
    platform::Routine LoadScene(std::string SceneName);
    // The new scene is active (or the load failed and the old one stays): fade out, go away.
    void OnLoadedScene();

    static void describe(platform::Describer<LoadingPage>& d);

private:
    float fill() const;
    void setFill(float amount);
    void showPercent(int percent);
    // A seeded pick, so headless runs with the same inputs choose the same entries.
    std::size_t pick(std::size_t count);

    std::mt19937 random_;
};

} // namespace Tessaro::interfaces
