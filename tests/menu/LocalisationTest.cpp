/*
 * Checks how a stored language number selects texts and objects, and how a first start derives
 * that number from the locale. Labels look up their key in a table component and take the entry of
 * the current language each time the world is stepped, so a test changes the number, steps once
 * and compares. With no number stored, asking for the language works it out from the environment
 * and stores it, after which the locale no longer matters. Each fixture test therefore gets an
 * empty store in its own temporary folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "menu/DisplayLanguage.h"
#include "menu/ObjectLanguage.h"
#include "menu/TextLanguage.h"
#include "menu/TextLanguageAssetControllor.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Text.h"

namespace {

constexpr double kFrame = 1.0 / 120.0;

// The position in the list is the language id: texts("play")[3] is "play-ja". The suffix makes a
// wrong index visible in the failure message.
std::vector<std::string> texts(const std::string& stem) {
    return {stem + "-zh", stem + "-tw", stem + "-en", stem + "-ja", stem + "-x"};
}

class LocalisationTest : public testing::Test {
protected:
    void SetUp() override {
        platform::Preferences::install(std::make_unique<platform::PreferenceStore>(folder_.path()));
    }
    // TearDown runs before the fixture's members are destroyed, so the store is let go while its
    // folder still exists.
    void TearDown() override { platform::Preferences::install(nullptr); }

    static void setLanguage(int id) { platform::Preferences::store().setInt("Language", id); }

    TextLanguageAssetControllor& makeTable(std::vector<TextLanguageAssetControllor::Key> keys) {
        auto& table = world.createObject("Texts").addComponent<TextLanguageAssetControllor>();
        table.setKeys = std::move(keys);
        return table;
    }

    platform::Text& makeLabel(const std::string& keyName) {
        auto& object = world.createObject("Label " + keyName);
        auto& text = object.addComponent<platform::Text>();
        object.addComponent<TextLanguage>().KeyName = keyName;
        return text;
    }

    platform::World world;

private:
    corvalis_test::TempFolder folder_{"corvalis-lang"};
};

TEST_F(LocalisationTest, LabelsShowTheirKeyInTheStoredLanguageAndFollowItEveryFrame) {
    // The key "Title" appears twice and the first one wins; "shadowed" would show up in a label if
    // a later entry replaced it.
    makeTable({{"Title", texts("title")}, {"Title", texts("shadowed")}, {"Play", texts("play")}});
    platform::Text& title = makeLabel("Title");
    platform::Text& play = makeLabel("Play");
    platform::Text& unknown = makeLabel("title"); // names are case-sensitive

    world.step(kFrame); // an empty store is simplified Chinese
    EXPECT_EQ(title.text, "title-zh");
    EXPECT_EQ(play.text, "play-zh");
    EXPECT_EQ(unknown.text, "title-zh");

    // 0 comes last, so the first language must also be reached by a change and not just as the
    // starting state.
    for (int id : {2, 3, 1, 4, 0}) {
        setLanguage(id);
        world.step(kFrame);
        EXPECT_EQ(title.text, texts("title")[static_cast<std::size_t>(id)]) << "language " << id;
        EXPECT_EQ(play.text, texts("play")[static_cast<std::size_t>(id)]) << "language " << id;
    }
}

TEST_F(LocalisationTest, LanguageIdsOutsideTheTablesFallBackToTheFirstEntry) {
    struct Case {
        int storedId;
        std::vector<std::string> table;
        std::string shown;
    };
    // Two different limits are tried: 7 and -1 are no language ids at all, while 3 is one but lies
    // beyond a table of two texts. An empty table has no first entry to fall back to and gives an
    // empty text.
    const std::vector<Case> cases = {
        {7, texts("t"), "t-zh"},
        {-1, texts("t"), "t-zh"},
        {3, {"only-zh", "only-tw"}, "only-zh"},
        {2, {}, ""},
    };
    for (const Case& c : cases) {
        setLanguage(c.storedId);
        EXPECT_EQ(DisplayLanguage::entry(c.table), c.shown) << "stored id " << c.storedId;
    }
}

TEST_F(LocalisationTest, LabelWithoutTableKeepsItsText) {
    platform::Text& label = makeLabel("Title");
    label.text = "as laid out";
    world.step(kFrame);
    EXPECT_EQ(label.text, "as laid out");
}

TEST_F(LocalisationTest, ExactlyTheObjectOfTheCurrentLanguageIsActive) {
    auto& switcher = world.createObject("Flags").addComponent<ObjectLanguage>();
    std::vector<platform::GameObject*> flags;
    // One object for each language id, in id order, because the position in the list decides which
    // one is shown.
    for (int id = 0; id < DisplayLanguage::kCount; ++id) {
        flags.push_back(&world.createObject("Flag " + std::to_string(id)));
        switcher.objects.emplace_back(flags.back());
    }
    switcher.objects.emplace_back(nullptr); // an empty entry is skipped

    for (int stored : {0, 3, 9}) {
        setLanguage(stored);
        world.step(kFrame);
        // 9 is beyond the last id and falls back to 0, as it does for texts.
        const int shown = stored == 9 ? 0 : stored;
        for (int id = 0; id < DisplayLanguage::kCount; ++id) {
            // Every flag is checked each time, so one left on from the language before would fail
            // too.
            EXPECT_EQ(flags[static_cast<std::size_t>(id)]->activeSelf(), id == shown)
                << "stored " << stored << ", flag " << id;
        }
    }
}

TEST(SystemLanguage, TheLocaleNamesTheFirstStartsLanguage) {
    struct Case {
        DisplayLanguage::Locale locale; // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
        std::optional<int> id;
    };
    // For Chinese the region decides: TW, HK and MO give 1, while other regions or none give 0.
    // For the other languages the region makes no difference, and an encoding after the dot is
    // ignored. An empty string stands for a variable that is not set.
    const std::vector<Case> cases = {
        {{"", "", "", "zh_CN.UTF-8"}, 0},
        {{"", "", "", "zh_SG"}, 0},
        {{"", "", "", "zh"}, 0},
        {{"", "", "", "zh_TW.UTF-8"}, 1},
        {{"", "", "", "zh_HK.Big5-HKSCS"}, 1},
        {{"", "", "", "zh_MO"}, 1},
        {{"", "", "", "en_GB.UTF-8"}, 2},
        {{"", "", "", "en"}, 2},
        {{"", "", "", "ja_JP.eucJP"}, 3},
        {{"", "", "", "de_DE.UTF-8@euro"}, std::nullopt},
        {{"", "", "", "C.UTF-8"}, std::nullopt},
        {{"", "", "", "POSIX"}, std::nullopt},
        {{"", "", "", ""}, std::nullopt},
        // The first variable that is set counts, even when it names no language of ours.
        {{"ja_JP", "en_US.UTF-8", "fr_FR", "zh_TW"}, 3},
        {{"", "en_US.UTF-8", "ja_JP", "zh_TW"}, 2},
        {{"", "", "zh_HK", "en_US"}, 1},
        {{"fr_FR", "", "", "en_US"}, std::nullopt},
        {{"", "C", "", "ja_JP"}, std::nullopt},
        // LANGUAGE is a list in order of preference: its first entry counts.
        {{"zh_TW:zh_CN:en", "", "", ""}, 1},
        {{"en:ja", "", "", "zh_CN"}, 2},
        {{"zh-TW", "", "", ""}, 1},
    };
    for (const Case& c : cases) {
        const auto& l = c.locale;
        // idForLocale works on the values passed in, so this test leaves the process environment
        // alone.
        EXPECT_EQ(DisplayLanguage::idForLocale(l), c.id)
            << "LANGUAGE=" << l.language << " LC_ALL=" << l.lcAll << " LC_MESSAGES=" << l.lcMessages
            << " LANG=" << l.lang;
    }
}

// Sets the locale variables for one test and puts back what the test main pinned.
class ScopedLocale {
public:
    // The old values are read in the initialiser, before apply overwrites them; the other way
    // round the destructor would restore the test's own locale.
    explicit ScopedLocale(const DisplayLanguage::Locale& locale) : saved_(DisplayLanguage::systemLocale()) {
        apply(locale);
    }
    ~ScopedLocale() { apply(saved_); }
    // A copy would restore the same saved values a second time, perhaps in the middle of another
    // test's locale.
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    static void apply(const DisplayLanguage::Locale& locale) {
        // The pointers refer to strings of the caller's locale, which outlives this call.
        const std::pair<const char*, const std::string*> variables[] = {
            {"LANGUAGE", &locale.language}, {"LC_ALL", &locale.lcAll},
            {"LC_MESSAGES", &locale.lcMessages}, {"LANG", &locale.lang}};
        for (const auto& [name, value] : variables) {
            // An empty value removes the variable instead of setting it to an empty text, so one
            // that was unset before the test is unset again afterwards. The 1 passed to setenv
            // overwrites an existing value.
            if (value->empty()) {
                unsetenv(name);
            } else {
                setenv(name, value->c_str(), 1);
            }
        }
    }

    DisplayLanguage::Locale saved_;
};

TEST_F(LocalisationTest, FirstStartTakesTheLanguageFromTheLocaleAndStoresIt) {
    makeTable({{"Title", texts("title")}});
    platform::Text& title = makeLabel("Title");
    {
        // The inner block puts the old locale back before the English one is set further down, so
        // the two never overlap.
        const ScopedLocale japanese({"", "", "", "ja_JP.UTF-8"});
        world.step(kFrame);
    }
    EXPECT_EQ(title.text, "title-ja");
    EXPECT_EQ(platform::Preferences::store().getInt("Language"), 3) << "stored, so the locale counts once";

    // The choice differs both from the stored 3 and from the 2 that the English locale would give,
    // so neither can be mistaken for it.
    setLanguage(4);
    const ScopedLocale english({"", "", "", "en_US.UTF-8"});
    world.step(kFrame);
    EXPECT_EQ(title.text, "title-x") << "the player's choice stays";
}

TEST_F(LocalisationTest, FirstStartInAnotherLanguageStoresTheDefault) {
    const ScopedLocale french({"", "", "", "fr_FR.UTF-8"});
    EXPECT_EQ(DisplayLanguage::currentId(), 0);
    // A missing number also reads as 0, so has() is needed to show that the default was really
    // stored.
    EXPECT_TRUE(platform::Preferences::store().has("Language"));
}

} // namespace
