/*
 * Refreshes the game-over panel from the line on every frame tick, so later changes to its counts
 * show up without a call. onUpdate picks the crown set from the stored level record, lets Crown
 * draw it, and then fills in the texts. The two button methods hand over to the loading page and
 * do nothing without one. The line is looked up once, in onCreate; without it the panel is not
 * refreshed.
 */
#include "interfaces/GameOver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "main/PlayerRecords.h"
#include "menu/DisplayLanguage.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/scene/SceneManager.h"

namespace Tessaro::interfaces {
namespace {

const platform::RegisterComponent<GameOver> registration{"GameOver"};

// Accepts null so that callers can pass an unresolved reference straight from get().
void setObjectActive(const platform::Component* component, bool active) {
    if (component != nullptr) {
        component->gameObject().setActive(active);
    }
}

// Shows SET and lights its first LIT crowns; the rest show GREY.
void showCrownSet(const std::array<platform::RawImage*, 3>& set, int lit,
                  const platform::Asset<platform::Texture>& litTexture,
                  const platform::Asset<platform::Texture>& greyTexture) {
    // With lit = 2, indices 0 and 1 get the lit texture and index 2 the grey one. A null slot is
    // skipped but still counts as a position.
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (platform::RawImage* crown = set[i]) {
            crown->gameObject().setActive(true);
            crown->texture = static_cast<int>(i) < lit ? litTexture : greyTexture;
        }
    }
}

void hideCrownSet(const std::array<platform::RawImage*, 3>& set) {
    for (platform::RawImage* crown : set) {
        setObjectActive(crown, false);
    }
}

} // namespace

void GameOver::describe(platform::Describer<GameOver>& d) {
    d.field("LevelNameText", &GameOver::LevelNameText)
        .field("DiamondText", &GameOver::DiamondText)
        .field("PercentageText", &GameOver::PercentageText)
        .field("NormalCrown1", &GameOver::NormalCrown1)
        .field("NormalCrown2", &GameOver::NormalCrown2)
        .field("NormalCrown3", &GameOver::NormalCrown3)
        .field("PerfectCrown1", &GameOver::PerfectCrown1)
        .field("PerfectCrown2", &GameOver::PerfectCrown2)
        .field("PerfectCrown3", &GameOver::PerfectCrown3)
        .field("PerfectImage", &GameOver::PerfectImage)
        .field("NormalCrown", &GameOver::NormalCrown)
        .field("NormalCrown_Grey", &GameOver::NormalCrown_Grey)
        .field("PerfectCrown", &GameOver::PerfectCrown)
        .field("PerfectCrown_Grey", &GameOver::PerfectCrown_Grey)
        .field("loadingPage", &GameOver::loadingPage)
        .method("Crown", &GameOver::Crown)
        .method("BackToMenu", &GameOver::BackToMenu)
        .method("ReloadLevel", &GameOver::ReloadLevel);
}

void GameOver::onCreate() {
    // Hidden at once, so the image does not show before onUpdate has judged the run.
    setObjectActive(PerfectImage.get(), false);
    MainLine = world().findComponent<main::MainLine>();
}

void GameOver::onUpdate() {
    const main::MainLine* line = MainLine.get();
    if (line == nullptr) {
        return;
    }
    const main::LevelInfos& info = line->gUIObjects.LevelInformation;
    // Both conditions are needed: at 100 percent, 9 of 10 diamonds fail and 10 of 10 pass. With a
    // MaxDiamondCount of 0, the percentage alone decides.
    const bool allDiamonds = line->Percentage >= 100 && line->DiamondCount >= info.MaxDiamondCount;
    bool perfectRun = false;
    if (info.HasCrown) {
        const int stored =
            main::PlayerRecords().levelRecord(info.CompareLevelName, main::PreferenceKeys::Perfect_HasCrown);
        // Any other stored value leaves IsPerfect as it was.
        if (stored == 0 || stored == 1) {
            IsPerfect = stored == 1;
        }
        Crown(IsPerfect);
        // Where the level has crowns, a perfect run also takes three of them; the branch below
        // asks for diamonds and percentage only.
        perfectRun = allDiamonds && line->CrownCount >= 3;
    } else {
        // Both sets go, since a level without crowns has no use for either.
        hideCrownSet({NormalCrown1.get(), NormalCrown2.get(), NormalCrown3.get()});
        hideCrownSet({PerfectCrown1.get(), PerfectCrown2.get(), PerfectCrown3.get()});
        perfectRun = allDiamonds;
    }
    setObjectActive(PerfectImage.get(), perfectRun);

    NowPer = static_cast<float>(line->Percentage);
    if (platform::Text* text = PercentageText.get()) {
        // lround takes halves away from zero, so a NowPer of 99.5 would read 100% while
        // allDiamonds still needs a Percentage of at least 100.
        text->text = std::to_string(std::lround(NowPer)) + "%";
    }
    if (platform::Text* text = DiamondText.get()) {
        text->text = std::to_string(line->DiamondCount) + "/" + std::to_string(info.MaxDiamondCount);
        // The text's parent is switched on as well, because a child of an inactive object does not
        // show.
        if (platform::GameObject* parent = text->transform().parent()) {
            parent->setActive(true);
        }
    }
    if (platform::Text* text = LevelNameText.get()) {
        text->text = DisplayLanguage::entry(info.LevelName);
    }
}

void GameOver::Crown(bool Perfect) {
    const main::MainLine* line = MainLine.get();
    // No line counts as no crowns, and the clamp keeps the count within the three slots: 5 becomes
    // 3 and -1 becomes 0.
    const int lit = std::clamp(line ? line->CrownCount : 0, 0, 3);
    const std::array<platform::RawImage*, 3> normal{NormalCrown1.get(), NormalCrown2.get(),
                                                    NormalCrown3.get()};
    const std::array<platform::RawImage*, 3> perfect{PerfectCrown1.get(), PerfectCrown2.get(),
                                                     PerfectCrown3.get()};
    // Perfect chooses which set is drawn, not how many crowns are lit. The other set is hidden
    // each time, so a change of IsPerfect never leaves both visible.
    if (Perfect) {
        hideCrownSet(normal);
        showCrownSet(perfect, lit, PerfectCrown, PerfectCrown_Grey);
    } else {
        hideCrownSet(perfect);
        showCrownSet(normal, lit, NormalCrown, NormalCrown_Grey);
    }
}

void GameOver::BackToMenu() {
    LoadingPage* page = loadingPage.get();
    if (page == nullptr) {
        return;
    }
    // The page is activated before loading is started on it.
    page->gameObject().setActive(true);
    const main::MainLine* line = MainLine.get();
    // Only a line whose level is not a normal one leads to "Challenge"; with no line at all the
    // choice falls to "Menu".
    page->StartLoading(line != nullptr && !line->isNormalLevel() ? "Challenge" : "Menu");
}

void GameOver::ReloadLevel() {
    LoadingPage* page = loadingPage.get();
    if (page == nullptr) {
        return;
    }
    page->gameObject().setActive(true);
    // Loading the active scene by its own name restarts the current level. The routine comes from
    // the page but is started on this component.
    startRoutine(page->LoadScene(world().system<platform::SceneManager>().activeSceneName()));
}

} // namespace Tessaro::interfaces
