/*
 * Checks that a language button stores its number under the preference "Language" and that the
 * label, the flags and the marks of the buttons follow on the next frame. The test builds a text
 * table with one key, a label that uses it, five flags and three buttons. It then switches twice
 * and has expectSelected check the whole set after each step, so an element left on the old
 * language is noticed too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "interfaces/SetLanguage.h"
#include "menu/ObjectLanguage.h"
#include "menu/TextLanguage.h"
#include "menu/TextLanguageAssetControllor.h"

namespace {

using corvalis_test::kFrame;
using corvalis_test::ScreenTest;

TEST_F(ScreenTest, LanguageButtonSwitchesEveryElementOnTheNextFrameAndMovesTheMark) {
    auto& table = world.createObject("Texts").addComponent<TextLanguageAssetControllor>();
    // The texts stand in the order of the language numbers: 0 gives "开始", 2 gives "Play" and 3
    // gives "プレイ".
    table.setKeys = {{"Play", {"开始", "開始", "Play", "プレイ", "开整"}}};
    auto& labelObject = world.createObject("Label");
    auto& label = labelObject.addComponent<platform::Text>();
    labelObject.addComponent<TextLanguage>().KeyName = "Play";
    auto& flags = world.createObject("Flags").addComponent<ObjectLanguage>();
    std::vector<platform::Ref<platform::GameObject>> flagObjects;
    // A flag's place in the list is its language number. expectSelected compares the two, so
    // exactly one flag may be active.
    for (const char* name : {"zh", "tw", "en", "ja", "x"}) {
        flagObjects.emplace_back(&world.createObject(name));
    }
    flags.objects = flagObjects;

    std::vector<SetLanguage*> buttons;
    // The ids skip 1, so a button's place differs from its language: buttons[1] sets language 2
    // and buttons[2] sets language 3.
    for (int id : {0, 2, 3}) {
        auto& object = world.createObject("Button " + std::to_string(id));
        auto& button = object.addComponent<SetLanguage>();
        button.languageId = id;
        button.ReturnIcon = &world.createObject("Mark", &object).addComponent<platform::Image>();
        buttons.push_back(&button);
    }

    auto expectSelected = [&](int id, const std::string& text) {
        EXPECT_EQ(label.text, text);
        for (SetLanguage* button : buttons) {
            // One value serves all four channels: 1 is opaque white for the selected button, 0 is
            // fully transparent for the others.
            const float v = button->languageId == id ? 1.0f : 0.0f;
            EXPECT_EQ(button->ReturnIcon->color, (platform::Color{v, v, v, v}))
                << "button " << button->languageId;
        }
        for (std::size_t i = 0; i < flagObjects.size(); ++i) {
            EXPECT_EQ(flagObjects[i]->activeSelf(), static_cast<int>(i) == id) << "flag " << i;
        }
    };

    // Nothing is stored yet, and language 0 is expected in that case.
    world.step(kFrame);
    expectSelected(0, "开始");

    // As the button's click does: through the bound method.
    const auto* press = buttons[1]->componentType().findMethod("setLanguage");
    ASSERT_NE(press, nullptr);
    press->call(*buttons[1], {});
    // The number is stored during the call; what is shown is checked only after the step.
    EXPECT_EQ(platform::Preferences::store().getInt("Language"), 2);
    world.step(kFrame);
    expectSelected(2, "Play");

    buttons[2]->setLanguage();
    world.step(kFrame);
    expectSelected(3, "プレイ");
}

} // namespace
