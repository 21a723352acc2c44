/*
 * Drives the level selection screen around NowLevelId, the index of the shown entry in SetLevels.
 * onCreate restores the last shown level and sets view, texts and skin preview at once. MoveLR and
 * SetLevelID change the index immediately and start ChangeLevelModel, which closes the view, swaps
 * the contents and opens it again. GetLevelData has to run before ChangeLevelInfo, which prints
 * the counts it loaded. onUpdate derives the arrows and the background button's state from the
 * index every frame.
 */
#include "menu/LevelMenu.h"

#include <algorithm>

#include "interfaces/MenuMusic.h"
#include "main/PlayerRecords.h"
#include "menu/DisplayLanguage.h"
#include "platform/core/Application.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/RenderSettings.h"
#include "platform/scene3d/RenderTweens.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/CanvasGroup.h"

namespace Tessaro::menu {
namespace {

const platform::RegisterComponent<LevelMenu> registration{"LevelMenu"};

using Keys = main::PreferenceKeys;

// The view while a level changes: the camera's clip planes and the fog close in to nothing.
constexpr float kOpenNearClip = 1.0f;
constexpr float kClosedNearClip = 0.3f;
constexpr float kClosedFarClip = 1.0f;
constexpr float kClosedFogEnd = 0.1f;
// The wait between starting the closing tweens and swapping the contents. The tweens themselves
// last kChangeSeconds, so changing either value shifts how far the view has closed at the swap.
constexpr double kClosedSeconds = 1.0;

// Three groups of three, told apart by index in showCrowns; images past the ninth are left
// untouched.
constexpr std::size_t kCrownImages = 9;

void setGroupOpacity(platform::GameObject& object, float alpha) {
    if (auto* group = object.getComponent<platform::CanvasGroup>()) {
        group->alpha = alpha;
    }
}

} // namespace

void SetLevel::describe(platform::Describer<SetLevel>& d) {
    d.field("CompareLevelName", &SetLevel::CompareLevelName)
        .field("SceneName", &SetLevel::SceneName)
        .field("NameText", &SetLevel::NameText)
        .field("PreviewMusic", &SetLevel::PreviewMusic)
        .field("ModelPosition", &SetLevel::ModelPosition)
        .field("LevelName", &SetLevel::LevelName)
        .field("LevelVideoLink", &SetLevel::LevelVideoLink)
        .field("MusicInfo", &SetLevel::MusicInfo)
        .field("LineColor", &SetLevel::LineColor)
        .field("BackgroundColor", &SetLevel::BackgroundColor)
        .field("FogStart", &SetLevel::FogStart)
        .field("FogEnd", &SetLevel::FogEnd)
        .field("MaxDiamondCount", &SetLevel::MaxDiamondCount)
        .field("hasCrown", &SetLevel::hasCrown);
}

void LevelMenu::describe(platform::Describer<LevelMenu>& d) {
    d.field("LevelNameText", &LevelMenu::LevelNameText)
        .field("DiamondCountText", &LevelMenu::DiamondCountText)
        .field("PerText", &LevelMenu::PerText)
        .field("MusicText", &LevelMenu::MusicText)
        .field("LeftButton", &LevelMenu::LeftButton)
        .field("RightButton", &LevelMenu::RightButton)
        .field("BackgroundButton", &LevelMenu::BackgroundButton)
        .field("MainCamera", &LevelMenu::MainCamera)
        .field("skinPreviewMat", &LevelMenu::skinPreviewMat)
        .field("MainSource", &LevelMenu::MainSource)
        .field("loadingPage", &LevelMenu::loadingPage)
        .field("LevelModels", &LevelMenu::LevelModels)
        .field("SetCrownImages", &LevelMenu::SetCrownImages)
        .field("PreviewSkins", &LevelMenu::PreviewSkins)
        .field("SetLevels", &LevelMenu::SetLevels)
        .field("NowLevelId", &LevelMenu::NowLevelId)
        .field("NowLevelDiamondCount", &LevelMenu::NowLevelDiamondCount)
        .field("NowLevelCrownCount", &LevelMenu::NowLevelCrownCount)
        .field("NowLevelPercentageCount", &LevelMenu::NowLevelPercentageCount)
        .method("MoveLR", &LevelMenu::MoveLR)
        .method("SetLevelID", &LevelMenu::SetLevelID)
        .method("PlayVideoLink", &LevelMenu::PlayVideoLink)
        .method("LoadLevel", &LevelMenu::LoadLevel)
        .method("GetLevelData", &LevelMenu::GetLevelData)
        .method("ChangeLevelInfo", &LevelMenu::ChangeLevelInfo);
}

// Null when the list is empty. The pointer leads into SetLevels, so it must not be kept across a
// change to that vector.
const SetLevel* LevelMenu::shownLevel() const {
    if (SetLevels.empty()) {
        return nullptr;
    }
    return &SetLevels[static_cast<std::size_t>(levelIndexNear(NowLevelId))];
}

int LevelMenu::levelIndexNear(int ID) const {
    // The inner max holds the upper bound at 0 for an empty list, since std::clamp is undefined
    // when the bounds cross. With 5 levels, 7 gives 4 and -1 gives 0.
    return std::clamp(ID, 0, std::max(static_cast<int>(SetLevels.size()) - 1, 0));
}

void LevelMenu::onCreate() {
    // The stored level may be from a longer list, or edited by hand: outside the list, the first.
    const int stored = platform::Preferences::store().getInt(Keys::LastPreviewLevel);
    // Deliberately unlike levelIndexNear: with 5 levels a stored 9 becomes 0 here, not 4.
    NowLevelId = stored >= 0 && stored < static_cast<int>(SetLevels.size()) ? stored : 0;
    GetLevelData();
    ChangeLevelInfo();
    // Applies at once the same values that ChangeLevelModel tweens to, so a new per-level view
    // setting is needed in both places.
    if (const SetLevel* level = shownLevel()) {
        if (platform::Camera* camera = MainCamera.get()) {
            camera->nearClipPlane = kOpenNearClip;
            // The far plane sits where the fog ends, and fog and background share a colour, so the
            // scene is cut off where it has already faded out.
            camera->farClipPlane = level->FogEnd;
            camera->backgroundColor = level->BackgroundColor;
        }
        platform::FogSettings& fog = platform::renderSettings(world()).fog;
        fog.start = level->FogStart;
        fog.end = level->FogEnd;
        fog.color = level->BackgroundColor;
        if (skinPreviewMat) {
            skinPreviewMat->setColor(level->LineColor);
        }
    }
    // These names are written once, so a language change reaches them when the menu is next
    // created.
    for (const SetLevel& level : SetLevels) {
        if (platform::Text* text = level.NameText.get()) {
            text->text = DisplayLanguage::entry(level.LevelName);
        }
    }
    showSkinPreview();
}

void LevelMenu::showSkinPreview() {
    const int skin = platform::Preferences::store().getInt(Keys::Line);
    for (std::size_t i = 0; i < PreviewSkins.size(); ++i) {
        if (platform::GameObject* preview = PreviewSkins[i].get()) {
            // A missing choice reads as 0 and shows the first preview; an index with no preview
            // hides them all.
            preview->setActive(static_cast<int>(i) == skin);
        }
    }
}

void LevelMenu::switchArrow(platform::Button* button, bool on) {
    if (button == nullptr) {
        return;
    }
    button->setEnabled(on);
    // The arrow's object stays active and is hidden through its CanvasGroup; without one, just the
    // enabled flag changes.
    setGroupOpacity(button->gameObject(), on ? 1.0f : 0.0f);
}

void LevelMenu::onUpdate() {
    // For an empty list this is -1, which leads to the else branch, where shownLevel() gives null
    // and the background is left alone.
    const int last = static_cast<int>(SetLevels.size()) - 1;
    switchArrow(LeftButton.get(), NowLevelId > 0);
    platform::Button* background = BackgroundButton.get();
    if (NowLevelId < last) {
        switchArrow(RightButton.get(), true);
        if (background != nullptr) {
            background->interactable = true;
        }
    } else {
        switchArrow(RightButton.get(), false);
        const SetLevel* level = shownLevel();
        // On the last entry a level with crowns leaves interactable as it was, while one without
        // switches it off. The branch above turns it on again after a move left.
        if (background != nullptr && level != nullptr && !level->hasCrown) {
            background->interactable = false;
        }
    }
}

void LevelMenu::MoveLR(bool left) {
    // The arrows are off at the ends; a press in the frame they switch off stays in the list.
    NowLevelId = levelIndexNear(NowLevelId + (left ? -1 : 1));
    // The index has already moved, while the texts and records follow after the routine's wait.
    // The routine reads the index again then, so another press during the wait makes it show the
    // newer choice.
    startRoutine(ChangeLevelModel());
}

void LevelMenu::SetLevelID(int ID) {
    NowLevelId = levelIndexNear(ID);
    startRoutine(ChangeLevelModel());
}

void LevelMenu::PlayVideoLink() {
    const int last = static_cast<int>(SetLevels.size()) - 1;
    const SetLevel* level = shownLevel();
    // The last entry opens no link even if it has one: with 5 levels, index 4 returns here.
    if (level == nullptr || NowLevelId >= last || level->LevelVideoLink.empty()) {
        return;
    }
    world().system<platform::Application>().openLink(level->LevelVideoLink);
}

void LevelMenu::LoadLevel() {
    const SetLevel* level = shownLevel();
    interfaces::LoadingPage* page = loadingPage.get();
    if (level == nullptr || page == nullptr) {
        return;
    }
    // Activated first, so that StartLoading runs on an active object.
    page->gameObject().setActive(true);
    page->StartLoading(level->SceneName);
    if (platform::AudioSource* source = MainSource.get()) {
        // The music's object is kept over the scene change, so that the preview does not end with
        // the menu.
        world().keepAcrossScenes(source->gameObject());
    }
}

void LevelMenu::GetLevelData() {
    const SetLevel* level = shownLevel();
    if (level == nullptr) {
        return;
    }
    const main::PlayerRecords records;
    // Missing records read as 0, so an unplayed level shows 0%. For an empty list the earlier
    // return leaves the three counts as they were.
    NowLevelCrownCount = records.levelRecord(level->CompareLevelName, Keys::CrownCount);
    NowLevelDiamondCount = records.levelRecord(level->CompareLevelName, Keys::DiamondCount);
    NowLevelPercentageCount = records.levelRecord(level->CompareLevelName, Keys::Percentage);
}

void LevelMenu::ChangeLevelInfo() {
    const SetLevel* level = shownLevel();
    if (level == nullptr) {
        return;
    }
    // Also runs from onCreate, so a stored index outside the list is replaced by 0 as soon as the
    // menu opens.
    platform::Preferences::store().setInt(Keys::LastPreviewLevel, NowLevelId);
    if (platform::Text* text = LevelNameText.get()) {
        text->text = DisplayLanguage::entry(level->LevelName);
    }
    if (platform::Text* text = MusicText.get()) {
        text->text = level->MusicInfo;
    }
    if (platform::Text* text = PerText.get()) {
        text->text = std::to_string(NowLevelPercentageCount) + "%";
    }
    if (platform::Text* text = DiamondCountText.get()) {
        text->text = std::to_string(NowLevelDiamondCount) + "/" + std::to_string(level->MaxDiamondCount);
    }
    if (platform::GameObject* models = LevelModels.get()) {
        models->transform().setPosition(level->ModelPosition);
    }
    if (platform::AudioSource* source = MainSource.get()) {
        // The clip has to be in place before play(), which starts the source with it.
        source->setClip(level->PreviewMusic);
        source->play();
    }
    showCrowns(*level);
}

void LevelMenu::showCrowns(const SetLevel& level) {
    // Read from the store on each call, unlike the crown count, which is whatever GetLevelData
    // last loaded.
    const bool perfect =
        main::PlayerRecords().levelRecord(level.CompareLevelName, Keys::Perfect_HasCrown) == 1;
    for (std::size_t i = 0; i < std::min(SetCrownImages.size(), kCrownImages); ++i) {
        platform::Image* image = SetCrownImages[i].get();
        if (image == nullptr) {
            continue;
        }
        bool shown = false;
        if (level.hasCrown) {
            if (i < 3) {
                shown = true;
            } else if (i < 6) {
                // Images 3, 4 and 5 need 1, 2 and 3 crowns: with a count of 2, images 3 and 4 show
                // and 5 does not.
                shown = NowLevelCrownCount >= static_cast<int>(i) - 2;
            } else {
                shown = perfect;
            }
        }
        const float alpha = shown ? 1.0f : 0.0f;
        // Hiding works by alpha alone, and the white replaces any tint the image had.
        image->color = platform::Color{1, 1, 1, alpha};
    }
}

platform::Routine LevelMenu::ChangeLevelModel() {
    auto& tweens = world().system<platform::TweenSystem>();
    if (platform::Button* background = BackgroundButton.get()) {
        // Uses the enabled flag, not interactable, because onUpdate goes on writing interactable
        // during the change.
        background->setEnabled(false);
    }
    if (platform::Camera* camera = MainCamera.get()) {
        tweens.play(platform::tweenNearClip(*camera, kClosedNearClip, kChangeSeconds));
        tweens.play(platform::tweenFarClip(*camera, kClosedFarClip, kChangeSeconds));
    }
    tweens.play(platform::tweenFogStart(world(), 0, kChangeSeconds));
    tweens.play(platform::tweenFogEnd(world(), kClosedFogEnd, kChangeSeconds));
    co_await platform::WaitSeconds{kClosedSeconds};

    GetLevelData();
    ChangeLevelInfo();

    if (const SetLevel* level = shownLevel()) {
        // Fetched again instead of being held over the wait, during which the camera may have
        // gone.
        if (platform::Camera* camera = MainCamera.get()) {
            tweens.play(platform::tweenNearClip(*camera, kOpenNearClip, kChangeSeconds));
            tweens.play(platform::tweenFarClip(*camera, level->FogEnd, kChangeSeconds));
            tweens.play(platform::tweenBackgroundColor(*camera, level->BackgroundColor, kChangeSeconds));
        }
        tweens.play(platform::tweenFogStart(world(), level->FogStart, kChangeSeconds));
        tweens.play(platform::tweenFogEnd(world(), level->FogEnd, kChangeSeconds));
        // Runs as long as the background tween above, so that fog and backdrop change colour
        // together.
        tweens.play(platform::tweenFogColor(world(), level->BackgroundColor, kChangeSeconds));
        if (skinPreviewMat) {
            tweens.play(platform::tweenMaterialColor(skinPreviewMat, level->LineColor, kChangeSeconds));
        }
    }
    // Lets the opening tweens run out before the background button is switched on again.
    co_await platform::WaitSeconds{kChangeSeconds};
    if (platform::Button* background = BackgroundButton.get()) {
        background->setEnabled(true);
    }
    co_await platform::WaitFrame{};
}

} // namespace Tessaro::menu
