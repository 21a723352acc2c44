#pragma once

#include <string>
#include <vector>

#include "interfaces/LoadingPage.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Routine.h"
#include "platform/math/Color.h"
#include "platform/math/Vec3.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/Material.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Tessaro::menu {

// One level of the menu, in menu order. The last entry may be a closed placeholder (no
// crowns): it cannot be started and opens no video.
struct SetLevel {
    // The prefix of the level's record keys; the level scene uses the same text.
    std::string CompareLevelName;
    std::string SceneName;
    // This level's entry in a list of level buttons.
    platform::Ref<platform::Text> NameText;
    platform::Asset<platform::AudioClip> PreviewMusic;
    // Where LevelModels goes while this level is shown.
    platform::Vec3 ModelPosition{0, 0, 0};
    // By language id.
    std::vector<std::string> LevelName = std::vector<std::string>(5);
    std::string LevelVideoLink;
    // The music credit, the same in every language.
    std::string MusicInfo;
    // The skin preview's colour.
    platform::Color LineColor{1, 1, 1, 1};
    // The camera's background and the fog's colour.
    platform::Color BackgroundColor{0, 0, 0, 1};
    float FogStart = 0;
    // The fog's end and the camera's far clipping distance.
    float FogEnd = 80;
    int MaxDiamondCount = 10;
    bool hasCrown = true;

    static void describe(platform::Describer<SetLevel>& d);
};

// The level selection menu: one level shown at a time, with its records, music, preview
// model and the skin preview in its line colour. The arrows step through SetLevels, a level
// button jumps to one, the preview itself starts the shown level through the loading page,
// and the preview music plays on through the loading page into the level.
class LevelMenu : public platform::Component {
public:
    platform::Ref<platform::Text> LevelNameText;
    platform::Ref<platform::Text> DiamondCountText;
    platform::Ref<platform::Text> PerText;
    platform::Ref<platform::Text> MusicText;
    platform::Ref<platform::Button> LeftButton;
    platform::Ref<platform::Button> RightButton;
    // The preview area: pressing it starts the shown level.
    platform::Ref<platform::Button> BackgroundButton;
    platform::Ref<platform::Camera> MainCamera;
    platform::MaterialRef skinPreviewMat;
    // Plays the preview music; on the root object "MenuAudioSource".
    platform::Ref<platform::AudioSource> MainSource;
    platform::Ref<interfaces::LoadingPage> loadingPage;
    // Parent of every preview model.
    platform::Ref<platform::GameObject> LevelModels;
    // [0..2] crown slots, [3..5] crowns got, [6..8] perfect marks.
    std::vector<platform::Ref<platform::Image>> SetCrownImages;
    // One per skin index.
    std::vector<platform::Ref<platform::GameObject>> PreviewSkins;
    std::vector<SetLevel> SetLevels;
    int NowLevelId = 0;
    int NowLevelDiamondCount = 0;
    int NowLevelCrownCount = 0;
    int NowLevelPercentageCount = 0;

    void onCreate() override;
    void onUpdate() override;

    // Bound to the arrows: one level back (LEFT) or on, then the fogged change of level.
    void MoveLR(bool left);
    // Bound to the level buttons.
    void SetLevelID(int ID);
    // Bound to the video button: opens the shown level's video, except on the last entry.
    void PlayVideoLink();
    // Bound to the preview: starts the shown level behind the loading page.
    void LoadLevel();
    void GetLevelData();
    // Shows the current level: texts, model, music, crowns; remembers it for next time.
    void ChangeLevelInfo();
    // The change of level: the view closes into fog, the level changes, the view reopens.
    platform::Routine ChangeLevelModel();

    static constexpr float kChangeSeconds = 0.5f;

    static void describe(platform::Describer<LevelMenu>& d);

private:
    // Null with no levels.
    const SetLevel* shownLevel() const;
    // The nearest index of the list to ID.
    int levelIndexNear(int ID) const;
    void showCrowns(const SetLevel& level);
    void showSkinPreview();
    void switchArrow(platform::Button* button, bool on);
};

} // namespace Tessaro::menu
