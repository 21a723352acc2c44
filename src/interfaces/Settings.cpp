/*
 * Shows and changes stored settings, with the preference store as the only link between the two.
 * The change methods write to the store and never touch the row's text; onUpdate reads the store
 * again each frame and rewrites the text, so rows also follow changes made through another row.
 * Quality and guides are applied to the running scene as well, both at creation and on each
 * change.
 */
#include "interfaces/Settings.h"

#include <cstdio>

#include "main/PlayerRecords.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/QualitySettings.h"

namespace Tessaro::interfaces {
namespace {

const platform::RegisterComponent<Settings> registration{"Settings"};

using Keys = main::PreferenceKeys;

// The values are those of ResetID, so they must stay in step with the numbers saved in the scenes.
enum RowShows { EffectsRow = 1, QualityRow = 2, DelayRow = 3 };

// The effects switch's words by language: off, on.
constexpr const char* kEffectsWords[5][2] = {
    {"禁用", "启用"}, {"禁用", "啟用"}, {"Disable", "Enable"}, {"無効化", "有効化"}, {"关闭", "启动"}};

constexpr platform::Color kGuidesShown{0, 1, 0, 1};
constexpr platform::Color kGuidesHidden{1, 1, 1, 1};

platform::PreferenceStore& store() { return platform::Preferences::store(); }

// Guards the index into kEffectsWords, which has five languages; the stored id is not limited here
// in any other way.
bool languageKnown(int language) { return language >= 0 && language < 5; }

} // namespace

// LineCom and the name tables are not listed, as onCreate fills them.
void Settings::describe(platform::Describer<Settings>& d) {
    d.field("ReturnText", &Settings::ReturnText)
        .field("ReturnImage", &Settings::ReturnImage)
        .field("ResetID", &Settings::ResetID)
        .method("Trigged", &Settings::Trigged)
        .method("SetQuality", &Settings::SetQuality)
        .method("SetEffects", &Settings::SetEffects)
        .method("SetGuideTaper", &Settings::SetGuideTaper)
        .method("SetMusicDelay", &Settings::SetMusicDelay);
}

void Settings::onCreate() {
    LineCom = world().findComponent<main::MainLine>();
    // Position in each table is the quality level, 0 lowest to 4 highest, and the table order
    // follows the language ids in qualityNames. Reordering either one shows wrong words without
    // any error.
    QualityReturns1 = {"极低", "低", "中", "高", "极高"};
    QualityReturns2 = {"極低", "低", "中", "高", "極高"};
    QualityReturns3 = {"Lowest", "Low", "Middle", "High", "Highest"};
    QualityReturns4 = {"きわめて低い", "低い", "中", "高い", "きわめて高い"};
    QualityReturns5 = {"不行", "不太行", "一般", "行", "太行了"};
    platform::QualitySettings::setLevel(store().getInt(Keys::DisplayQualityLevel));
    // Only a row with a mark applies the stored guide state. Any text other than Opened counts as
    // hidden.
    if (ReturnImage) {
        showGuides(store().getText(Keys::SetGuideTaper) == Keys::Opened);
    }
}

const std::vector<std::string>* Settings::qualityNames(int language) const {
    switch (language) {
    case 0: return &QualityReturns1;
    case 1: return &QualityReturns2;
    case 2: return &QualityReturns3;
    case 3: return &QualityReturns4;
    case 4: return &QualityReturns5;
    default: return nullptr;
    }
}

void Settings::onUpdate() {
    platform::Text* text = ReturnText.get();
    if (text == nullptr) {
        return;
    }
    // The stored language as it stands: an id outside 0..4 leaves the text as it is.
    const int language = store().getInt(Keys::Language);
    switch (ResetID) {
    case DelayRow: {
        char shown[32];
        std::snprintf(shown, sizeof shown, "%.2f", static_cast<double>(store().getFloat(Keys::MusicDelay)));
        text->text = shown;
        break;
    }
    case QualityRow: {
        const std::vector<std::string>* names = qualityNames(language);
        const int level = store().getInt(Keys::DisplayQualityLevel);
        // A stored level outside the table leaves the text unchanged instead of reading past its
        // end.
        if (names != nullptr && level >= 0 && level < static_cast<int>(names->size())) {
            text->text = (*names)[static_cast<std::size_t>(level)];
        }
        break;
    }
    case EffectsRow:
        if (languageKnown(language)) {
            // Any text other than Closed reads as on, the reverse of the guides, where only Opened
            // reads as on. SetEffects uses the same test, so the first press from an unrecognised
            // text switches the effects off.
            text->text = kEffectsWords[language][store().getText(Keys::SetEffects) == Keys::Closed ? 0 : 1];
        }
        break;
    default:
        break;
    }
}

void Settings::Trigged(int controlTypeNumber) {
    switch (controlTypeNumber) {
    case 1: SetQuality(0); break;
    case 2: SetQuality(1); break;
    case 3: SetEffects(); break;
    case 4: SetGuideTaper(); break;
    case 5: SetMusicDelay(0); break;
    case 6: SetMusicDelay(1); break;
    case 7: SetMusicDelay(2); break;
    default: break;
    }
}

void Settings::SetQuality(int leftOrRight) {
    using platform::QualitySettings;
    // Starts from the engine's level and not the stored one, so the step is taken from what is
    // really in use. With five levels, up from 4 gives 0 and down from 0 gives 4.
    const int q = QualitySettings::level();
    const int next = leftOrRight != 0 ? (q >= QualitySettings::kHighest ? QualitySettings::kLowest : q + 1)
                                      : (q <= QualitySettings::kLowest ? QualitySettings::kHighest : q - 1);
    QualitySettings::setLevel(next);
    // Stores the level read back from the engine, so the record matches what is in force even if
    // setLevel settled on another value.
    store().setInt(Keys::DisplayQualityLevel, QualitySettings::level());
}

void Settings::SetEffects() {
    store().setText(Keys::SetEffects,
                    std::string(store().getText(Keys::SetEffects) == Keys::Closed ? Keys::Opened : Keys::Closed));
}

void Settings::SetGuideTaper() {
    // Read once before anything changes: both the display and the new record are the opposite of
    // this value.
    const bool shown = store().getText(Keys::SetGuideTaper) == Keys::Opened;
    showGuides(!shown);
    store().setText(Keys::SetGuideTaper, std::string(shown ? Keys::Closed : Keys::Opened));
}

// Only the value before the step is tested, so a step from just inside the limit may end slightly
// beyond it, and the next one in that direction does nothing. From 0.30, 1 stores about 0.31 and 0
// stores about 0.29.
void Settings::SetMusicDelay(int leftOrRight) {
    const float v = store().getFloat(Keys::MusicDelay);
    if (leftOrRight == 2) {
        store().setFloat(Keys::MusicDelay, 0.0f);
    } else if (leftOrRight == 1 && v < kMusicDelayStepLimit) {
        store().setFloat(Keys::MusicDelay, v + kMusicDelayStep);
    } else if (leftOrRight == 0 && v > -kMusicDelayStepLimit) {
        store().setFloat(Keys::MusicDelay, v - kMusicDelayStep);
    }
}

void Settings::showGuides(bool shown) {
    // The guides and the mark are handled separately, so a panel in a scene without a line still
    // recolours its mark.
    if (const main::MainLine* line = LineCom.get()) {
        if (platform::GameObject* guides = line->mainObjects.GuideTapParent.get()) {
            guides->setActive(shown);
        }
    }
    if (platform::Image* image = ReturnImage.get()) {
        image->color = shown ? kGuidesShown : kGuidesHidden;
    }
}

} // namespace Tessaro::interfaces
