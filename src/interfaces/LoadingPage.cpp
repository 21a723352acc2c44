/*
 * Drives the loading overlay from activation to its own removal. onStart makes the page survive
 * the scene change, fades it in and dresses it with a background and a tip. StartLoading then runs
 * LoadScene, which holds the new scene back while the bar climbs, lets it activate, and leaves
 * OnLoadedScene to fade the page out and destroy it. LoadScene can also be run by another
 * component, so after each wait inside its loading steps it checks that the page still exists
 * before touching a member.
 */
#include "interfaces/LoadingPage.h"

#include <cmath>
#include <memory>

#include "interfaces/MenuMusic.h"
#include "menu/DisplayLanguage.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/scene/SceneManager.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/UiTweens.h"

namespace Tessaro::interfaces {
namespace {

const platform::RegisterComponent<LoadingPage> registration{"LoadingPage"};

constexpr float kFadeSeconds = 0.5f;
// Longer than the fade-in, so the page is fully opaque for half a second before the load begins.
constexpr double kShowBeforeLoadSeconds = 1.0;
constexpr float kFillStep = 0.01f;
// A load held back from activation stops here.
constexpr float kHeldProgress = 0.9f;
// Mixed with the frame the page starts on: the same inputs pick the same background and tip,
// while a player leaving at different moments still sees variety.
constexpr std::uint32_t kPickSeed = 0x4c6f6164u;

bool isFrontScene(const std::string& name) {
    return name == "Login" || name == "Home" || name == "Menu";
}

} // namespace

void Tip::describe(platform::Describer<Tip>& d) {
    d.field("tip", &Tip::tip);
}

void LoadingPage::describe(platform::Describer<LoadingPage>& d) {
    d.field("ProcessCube", &LoadingPage::ProcessCube)
        .field("ProcessText", &LoadingPage::ProcessText)
        .field("BackgroundImage", &LoadingPage::BackgroundImage)
        .field("TipsText", &LoadingPage::TipsText)
        .field("backgrounds", &LoadingPage::backgrounds)
        .field("tips", &LoadingPage::tips)
        .method("StartLoading", &LoadingPage::StartLoading)
        .method("OnLoadedScene", &LoadingPage::OnLoadedScene);
}

void LoadingPage::onStart() {
    canvasGroup = getComponent<platform::CanvasGroup>();
    // Must happen before the new scene activates, or the page would go with the old scene and
    // nothing would cover the change.
    world().keepAcrossScenes(gameObject());
    if (platform::CanvasGroup* group = canvasGroup.get()) {
        world().system<platform::TweenSystem>().play(platform::tweenGroupAlpha(*group, 1.0f, kFadeSeconds));
    }
    showPercent(0);

    // Seeded here because the two picks below draw from it in order: background first, then tip.
    // Swapping them changes what a given frame number selects.
    random_.seed(kPickSeed ^ static_cast<std::uint32_t>(time().frameCount));
    if (platform::Image* background = BackgroundImage.get(); background && !backgrounds.empty()) {
        background->sprite = backgrounds[pick(backgrounds.size())];
    }
    if (platform::Text* tipText = TipsText.get(); tipText && !tips.empty()) {
        tipText->text = "tip: " + DisplayLanguage::entry(tips[pick(tips.size())].tip);
    }
}

void LoadingPage::StartLoading(std::string SceneName) {
    const auto& scenes = world().system<platform::SceneManager>();
    // The scene being left decides, not SceneName: going from "Menu" to a level keeps the preview
    // playing, while going from a level to "Menu" removes it.
    if (!isFrontScene(scenes.activeSceneName())) {
        MenuMusic::stop(world());
    }
    startRoutine(LoadScene(std::move(SceneName)));
}

// The name is taken by value so that it lives in the coroutine's own frame. A reference could
// dangle by the time the load starts, a second after the call.
platform::Routine LoadingPage::LoadScene(std::string SceneName) {
    // The game-over screen runs this routine as its own, so the page may go before it ends.
    const platform::Ref<LoadingPage> self(this);
    setFill(0);
    co_await platform::WaitSeconds{kShowBeforeLoadSeconds};
    if (!self) {
        co_return;
    }

    const std::shared_ptr<platform::SceneLoadOperation> operation =
        world().system<platform::SceneManager>().loadSceneAsync(SceneName);
    // Keeps progress from passing the held value until the bar has caught up; without it the scene
    // could switch in the middle of the animation.
    operation->allowSceneActivation = false;
    while (operation->progress() < kHeldProgress) {
        if (operation->failed()) {
            // The engine has logged why; the old scene stays, so the page must not cover it.
            OnLoadedScene();
            co_return;
        }
        // One reading is used until the bar reaches it. If progress jumps from 0 to 0.45, the text
        // says 45% at once while the bar takes about 45 frames, one step of 0.01 each, to get
        // there.
        const float TargetBar = operation->progress();
        while (fill() < TargetBar) {
            showPercent(static_cast<int>(std::lround(TargetBar * 100.0f)));
            setFill(fill() + kFillStep);
            co_await platform::WaitEndOfFrame{};
            // The wait may have outlived the page, and the loop condition calls fill() on it, so
            // this test has to come before the next pass.
            if (!self) {
                co_return;
            }
        }
        // The engine advances loads between frames: reading again at once would never see
        // more progress.
        co_await platform::WaitFrame{};
        if (!self) {
            co_return;
        }
    }

    showPercent(100);
    operation->allowSceneActivation = true;
    // No wait inside this loop: the last stretch, from about 0.9 to 1, is filled within one frame.
    while (fill() < 1.0f) {
        setFill(fill() + kFillStep);
    }
    // The callback holds the Ref instead of the bare pointer, because the page may be destroyed
    // before the scene finishes activating; in that case nothing is left to fade.
    operation->onCompleted([self] {
        if (LoadingPage* page = self.get()) {
            page->OnLoadedScene();
        }
    });
    co_await platform::WaitFrame{};
}

void LoadingPage::OnLoadedScene() {
    if (platform::CanvasGroup* group = canvasGroup.get()) {
        world().system<platform::TweenSystem>().play(platform::tweenGroupAlpha(*group, 0.0f, kFadeSeconds));
    }
    // The delay equals the fade time, so the object goes when it has become transparent and not
    // while it is still visible.
    world().destroy(gameObject(), kFadeSeconds);
}

// A page without a bar reports full. Both filling loops in LoadScene then end at once; reporting 0
// would make the last one spin forever, since setFill would change nothing.
float LoadingPage::fill() const {
    const platform::Image* bar = ProcessCube.get();
    return bar ? bar->fillAmount() : 1.0f;
}

void LoadingPage::setFill(float amount) {
    if (platform::Image* bar = ProcessCube.get()) {
        bar->setFillAmount(amount);
    }
}

void LoadingPage::showPercent(int percent) {
    if (platform::Text* text = ProcessText.get()) {
        text->text = std::to_string(percent) + "%";
    }
}

// The distribution includes both ends, hence count - 1: three entries give 0, 1 or 2. A count of 0
// would wrap to a huge upper bound, so callers test for an empty list first.
std::size_t LoadingPage::pick(std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
}

} // namespace Tessaro::interfaces
