/*
 * Tests the rows of the settings panel and the tap calibration, which writes the same "MusicDelay"
 * preference as the delay row. ResetID picks a row's setting (0 guides, 1 effects, 2 quality, 3
 * music delay) and the number given to Trigged picks the action. Values are stored within the
 * call, while the value texts are read after a world step. Calibration is tested first as plain
 * arithmetic on tap offsets, then with timed taps against a running click track.
 */
#include <gtest/gtest.h>

#include <string>

#include "ScreenTestSupport.h"
#include "interfaces/Settings.h"
#include "interfaces/TapCalibration.h"
#include "main/MainLine.h"
#include "platform/core/Input.h"
#include "platform/scene3d/QualitySettings.h"

namespace {

using corvalis_test::kFrame;
using corvalis_test::ScreenTest;
using platform::QualitySettings;
using Tessaro::interfaces::Settings;
using Tessaro::interfaces::TapCalibration;

platform::PreferenceStore& prefs() { return platform::Preferences::store(); }

class SettingsTest : public ScreenTest {
protected:
    // The quality level is static state outside the world, so it is set to 0 both here and in
    // TearDown to keep one test from affecting the next. The base set-up has to run first, because
    // enterScene needs the scene files and the build list.
    void SetUp() override {
        ScreenTest::SetUp();
        QualitySettings::setLevel(0);
        enterScene("Home");
    }
    void TearDown() override {
        QualitySettings::setLevel(0);
        ScreenTest::TearDown();
    }

    // A row as the panel lays it out: its value text, or the guide toggle's image.
    Settings& makeRow(int resetId, bool guideRow = false) {
        auto& object = world.createObject("Row" + std::to_string(resetId));
        // The row stays inactive while its fields are set, so that it wakes with ResetID and its
        // display in place. Added to an active object, it could wake before it knows which setting
        // it stands for.
        object.setActive(false);
        auto& row = object.addComponent<Settings>();
        row.ResetID = resetId;
        if (guideRow) {
            row.ReturnImage = &world.createObject("Mark", &object).addComponent<platform::Image>();
        } else {
            row.ReturnText = &world.createObject("Value", &object).addComponent<platform::Text>();
        }
        object.setActive(true);
        return row;
    }

    // A level's line with its guides' parent, created before the rows so they find it.
    platform::GameObject& makeLineWithGuides() {
        auto& object = world.createObject("Line");
        object.setActive(false);
        auto& line = object.addComponent<Tessaro::main::MainLine>();
        // With the component disabled the object can go active without the line's own updates, and
        // the guide row still reaches the guides through it.
        line.setEnabled(false);
        auto& guides = world.createObject("Guides");
        line.mainObjects.GuideTapParent = &guides;
        object.setActive(true);
        return guides;
    }
};

TEST_F(SettingsTest, AFirstStartShowsTheDefaultsAndTheLanguageStoredAsItStands) {
    Settings& effects = makeRow(1);
    Settings& quality = makeRow(2);
    Settings& delay = makeRow(3);
    Settings& guides = makeRow(0, true);
    world.step(kFrame);
    EXPECT_EQ(effects.ReturnText->text, "启用");
    EXPECT_EQ(quality.ReturnText->text, "极低");
    EXPECT_EQ(delay.ReturnText->text, "0.00");
    EXPECT_EQ(guides.ReturnImage->color, (platform::Color{1, 1, 1, 1}));

    // These go straight to the store and not through a row. The words still change after one step,
    // so the rows follow the preferences and not just their own clicks.
    prefs().setInt("Language", 4);
    prefs().setInt("DisplayQualityLevel", 4);
    prefs().setText("SetEffects", "closed");
    world.step(kFrame);
    EXPECT_EQ(quality.ReturnText->text, "太行了");
    EXPECT_EQ(effects.ReturnText->text, "关闭");

    // A language no table has leaves the words as they were.
    prefs().setInt("Language", 7);
    prefs().setInt("DisplayQualityLevel", 1);
    world.step(kFrame);
    EXPECT_EQ(quality.ReturnText->text, "太行了");
    EXPECT_EQ(effects.ReturnText->text, "关闭");
}

TEST_F(SettingsTest, TheQualityWrapsBothWaysAndIsStoredAndAppliedAtOnce) {
    Settings& row = makeRow(2);
    struct Step {
        int number;
        int level;
    };
    // 1 steps down and 2 steps up through levels 0 to 4. From 0, a step down wraps to 4 and the
    // next gives 3; then up to 4, up again wraps to 0, and the last gives 1.
    for (const Step step : {Step{1, 4}, Step{1, 3}, Step{2, 4}, Step{2, 0}, Step{2, 1}}) {
        row.Trigged(step.number);
        EXPECT_EQ(QualitySettings::level(), step.level) << step.number;
        EXPECT_EQ(prefs().getInt("DisplayQualityLevel"), step.level);
    }
    world.step(kFrame);
    EXPECT_EQ(row.ReturnText->text, "低");
}

TEST_F(SettingsTest, OpeningThePanelAppliesTheStoredQuality) {
    prefs().setInt("DisplayQualityLevel", 3);
    // Neither a step nor Trigged follows: activating the row is enough. SetUp left the level at 0,
    // so the 3 must have come from the store.
    makeRow(2);
    EXPECT_EQ(QualitySettings::level(), 3);
}

TEST_F(SettingsTest, TheEffectsSwitchIsStoredAndShownAtOnce) {
    Settings& row = makeRow(1);
    prefs().setInt("Language", 2);
    // 3 flips the switch. With nothing stored the effects count as enabled, so the first call
    // stores "closed" and the second "opened".
    row.Trigged(3);
    EXPECT_EQ(prefs().getText("SetEffects"), "closed");
    world.step(kFrame);
    EXPECT_EQ(row.ReturnText->text, "Disable");
    row.Trigged(3);
    EXPECT_EQ(prefs().getText("SetEffects"), "opened");
    world.step(kFrame);
    EXPECT_EQ(row.ReturnText->text, "Enable");
}

TEST_F(SettingsTest, TheGuidesShowAndHideAtOnceWithALine) {
    platform::GameObject& guides = makeLineWithGuides();
    Settings& row = makeRow(0, true);
    // Nothing is stored, so the guides count as off, and the row hides them as soon as it wakes.
    EXPECT_FALSE(guides.activeSelf());
    row.Trigged(4);
    EXPECT_TRUE(guides.activeSelf());
    // Green stands for guides shown and white for hidden. No step comes before this check, so
    // Trigged itself has to set the colour.
    EXPECT_EQ(row.ReturnImage->color, (platform::Color{0, 1, 0, 1}));
    EXPECT_EQ(prefs().getText("SetGuideTaper"), "opened");
    row.Trigged(4);
    EXPECT_FALSE(guides.activeSelf());
    EXPECT_EQ(row.ReturnImage->color, (platform::Color{1, 1, 1, 1}));
    EXPECT_EQ(prefs().getText("SetGuideTaper"), "closed");
}

TEST_F(SettingsTest, WithoutALineTheGuideRowOnlyStores) {
    // Stored before the row is made, because the row takes its colour from the preference on
    // waking.
    prefs().setText("SetGuideTaper", "opened");
    Settings& row = makeRow(0, true);
    EXPECT_EQ(row.ReturnImage->color, (platform::Color{0, 1, 0, 1}));
    row.Trigged(4);
    EXPECT_EQ(prefs().getText("SetGuideTaper"), "closed");
    EXPECT_EQ(row.ReturnImage->color, (platform::Color{1, 1, 1, 1}));
}

TEST_F(SettingsTest, TheMusicDelayStepsStopAtTheBoundsAndReset) {
    Settings& row = makeRow(3);
    // Each call adds 0.01, so 150 calls reach the bound of 1.50 and the other 50 must leave it
    // there.
    for (int i = 0; i < 200; ++i) {
        row.Trigged(6);
    }
    // Many small float steps can add up to slightly more or less than 1.50, hence the tolerance.
    // The reset by 7 gives exactly 0 and is compared without one.
    EXPECT_NEAR(prefs().getFloat("MusicDelay"), 1.50f, 1e-4);
    world.step(kFrame);
    EXPECT_EQ(row.ReturnText->text, "1.50");
    row.Trigged(7);
    EXPECT_EQ(prefs().getFloat("MusicDelay"), 0.0f);
    for (int i = 0; i < 10; ++i) {
        row.Trigged(5);
    }
    world.step(kFrame);
    EXPECT_EQ(row.ReturnText->text, "-0.10");
    // From -0.10 it takes 140 calls to reach -1.50; the last 60 press against the lower bound.
    for (int i = 0; i < 200; ++i) {
        row.Trigged(5);
    }
    EXPECT_NEAR(prefs().getFloat("MusicDelay"), -1.50f, 1e-4);
    // Numbers without an action change nothing.
    for (int number : {0, 8, -1}) {
        row.Trigged(number);
    }
    EXPECT_NEAR(prefs().getFloat("MusicDelay"), -1.50f, 1e-4);
}

// The delay is the median of the kept offsets with its sign turned, rounded to hundredths. In the
// second case -0.2 is dropped, the seven left have the median 0.04, and the delay is -0.04. In the
// last the median 0.065 becomes -0.07.
TEST(CalibrationMathTest, TheMedianOfTheTapsKeptSetsTheDelay) {
    struct Case {
        std::vector<double> offsets;
        float delay;
        int kept;
    };
    const Case cases[] = {
        // Steady taps 40 ms late.
        {{0.04, 0.04, 0.04, 0.04, 0.04, 0.04, 0.04, 0.04}, -0.04f, 8},
        // A stray tap far off is dropped, whichever side.
        {{0.03, 0.05, 0.04, 0.035, 0.045, 0.04, -0.2, 0.04}, -0.04f, 7},
        // Early taps: the music starts after the line. The spread is tight, so the two
        // taps 2 ms off count as outliers.
        {{-0.021, -0.019, -0.02, -0.022, -0.018, -0.02, -0.02, -0.02}, 0.02f, 6},
        // Rounded to the settings' steps.
        {{0.064, 0.066, 0.065, 0.0655, 0.0645, 0.066, 0.064, 0.065}, -0.07f, 8},
    };
    for (const Case& c : cases) {
        const auto result = Tessaro::interfaces::calibrateFromOffsets(c.offsets);
        ASSERT_TRUE(result);
        EXPECT_FLOAT_EQ(result->musicDelay, c.delay) << c.offsets[0];
        EXPECT_EQ(result->kept, c.kept) << c.offsets[0];
    }
    // No taps give an empty result and not a delay of 0, so a caller can tell "not measured" from
    // "no delay needed".
    EXPECT_FALSE(Tessaro::interfaces::calibrateFromOffsets({}));
}

TEST_F(SettingsTest, TapsFortyMillisecondsLateOnTheClickTrackSetMinusFourHundredths) {
    auto& object = world.createObject("Calibration");
    auto& calibration = object.addComponent<TapCalibration>();
    calibration.ValueText = &world.createObject("Value", &object).addComponent<platform::Text>();
    calibration.SpreadText = &world.createObject("Spread", &object).addComponent<platform::Text>();
    // Fewer than eight taps are not enough to go by.
    calibration.TapsNeeded = 3;
    world.step(kFrame);
    calibration.StartCalibration();
    const double start = world.time().time;

    // Beats every 0.5 s from the start; each tap 40 ms after one, Space and the tap button in turn.
    int taps = 0;
    // The limit of six seconds makes a calibration that never ends fail the test instead of
    // hanging it. The eighth tap comes at about 4.04 s.
    for (int frame = 1; frame <= 120 * 6 && calibration.running(); ++frame) {
        // The time this frame will have once it is stepped, as the input is handed over together
        // with the step.
        const double t = world.time().time + kFrame - start;
        const double sinceBeat = std::fmod(t, 0.5);
        platform::InputFrame input;
        // True for one frame per beat, the first to reach 40 ms after it. At 120 frames a second
        // that is the fifth frame, 41.7 ms late, which still rounds to 0.04. The limit of 0.25 s
        // skips the beat at the start, so the first tap follows the beat at 0.5 s. The 1e-9 keeps
        // rounding from shifting the window by a frame.
        const bool tapNow = t > 0.25 && sinceBeat >= 0.04 - 1e-9 && sinceBeat < 0.04 + kFrame - 1e-9;
        if (tapNow && taps % 2 == 0) {
            input.pressKey(platform::Key::Space);
        }
        world.step(kFrame, input);
        if (tapNow) {
            if (taps % 2 == 1) {
                // Called after the step, when the world's clock has reached t, so a button tap
                // falls at the same point after the beat as a Space press.
                calibration.Tap();
            }
            ++taps;
        }
    }
    EXPECT_FALSE(calibration.running());
    EXPECT_EQ(taps, 8);
    EXPECT_FLOAT_EQ(prefs().getFloat("MusicDelay"), -0.04f);
    EXPECT_EQ(calibration.ValueText->text, "-0.04");
    // rfind from position 0 can match only at the very start, so this checks the prefix.
    EXPECT_EQ(calibration.SpreadText->text.rfind("±", 0), 0u) << calibration.SpreadText->text;
    EXPECT_NE(calibration.SpreadText->text.find("(8/8)"), std::string::npos) << calibration.SpreadText->text;
}

} // namespace
