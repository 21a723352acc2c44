#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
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

std::vector<std::string> texts(const std::string& stem) {
    return {stem + "-zh", stem + "-tw", stem + "-en", stem + "-ja", stem + "-x"};
}

class LocalisationTest : public testing::Test {
protected:
    void SetUp() override {
        platform::Preferences::install(std::make_unique<platform::PreferenceStore>(folder_.path()));
    }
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
    makeTable({{"Title", texts("title")}, {"Title", texts("shadowed")}, {"Play", texts("play")}});
    platform::Text& title = makeLabel("Title");
    platform::Text& play = makeLabel("Play");
    platform::Text& unknown = makeLabel("title"); // names are case-sensitive

    world.step(kFrame); // an empty store is simplified Chinese
    EXPECT_EQ(title.text, "title-zh");
    EXPECT_EQ(play.text, "play-zh");
    EXPECT_EQ(unknown.text, "title-zh");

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
    for (int id = 0; id < DisplayLanguage::kCount; ++id) {
        flags.push_back(&world.createObject("Flag " + std::to_string(id)));
        switcher.objects.emplace_back(flags.back());
    }
    switcher.objects.emplace_back(nullptr); // an empty entry is skipped

    for (int stored : {0, 3, 9}) {
        setLanguage(stored);
        world.step(kFrame);
        const int shown = stored == 9 ? 0 : stored;
        for (int id = 0; id < DisplayLanguage::kCount; ++id) {
            EXPECT_EQ(flags[static_cast<std::size_t>(id)]->activeSelf(), id == shown)
                << "stored " << stored << ", flag " << id;
        }
    }
}

} // namespace
