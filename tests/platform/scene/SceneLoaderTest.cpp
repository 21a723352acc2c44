/*
 * Loads scenes into a real World through test components that cover the kinds of field a level
 * file can hold. JSON keys are matched to members through each type's describe function,
 * references are resolved across the whole scene, and issues come back as a list instead of a
 * partly built world. The good scenes check values, creation order and template copies; the bad
 * ones check the wording of the report and that the world is unchanged. Fixture files supply the
 * templates and the hostile scenes, while very large inputs are written to a temporary folder
 * during the run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/core/Asset.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/SceneSetting.h"
#include "platform/core/World.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene/SceneLoader.h"

namespace {

using platform::Json;

enum class Mode { Calm, Wild };
constexpr platform::EnumName<Mode> kModes[] = {{"Calm", Mode::Calm}, {"Wild", Mode::Wild}};
// The unnamed parameter only selects the overload by type. The table's order is also the order in
// the expected message, enum(Calm|Wild).
std::span<const platform::EnumName<Mode>> enumNames(Mode) { return kModes; }

// A list inside a record inside a list, which gives error paths such as settings.tips[0].tip[0]
// something to walk through.
struct Tip {
    std::vector<std::string> tip;
    static void describe(platform::Describer<Tip>& d) { d.field("tip", &Tip::tip); }
};

// The defaults matter: the loading test leaves Forward out of the file and expects (0, 90, 0) to
// survive while Speed changes from 3 to 5.
struct Settings {
    float Speed = 3;
    platform::Vec3 Forward{0, 90, 0};
    std::vector<Tip> tips;
    static void describe(platform::Describer<Settings>& d) {
        d.field("Speed", &Settings::Speed).field("Forward", &Settings::Forward).field("tips", &Settings::tips);
    }
};

// Carries one field for each kind of value under test: plain values, an enum, a nested record,
// object and component references, a template and an event.
class Part : public platform::Component {
public:
    std::string Label = "none";
    int Count = 1;
    bool Flag = false;
    platform::Color Tint{1, 1, 1, 1};
    Mode Kind = Mode::Calm;
    Settings settings;
    std::vector<platform::Ref<platform::GameObject>> Others;
    platform::Ref<platform::GameObject> Partner;
    platform::Ref<Part> Twin;
    platform::TemplateRef Effect;
    platform::EventHook OnPing;
    // This counter and labelAtCreation are not described, so they change only through the code
    // below and can serve as evidence of what ran.
    int pings = 0;
    std::string labelAtCreation;

    // Copies Label at the moment of creation. Had the loader filled the fields afterwards, the
    // copy would still read "none".
    void onCreate() override { labelAtCreation = Label; }
    void Ping() { ++pings; }

    // These strings are the keys used in the JSON, so renaming one breaks the scenes and fixtures
    // that use it. Only a name passed to method() can be bound to an event: "Ping" works, and
    // "Pong" is refused in the test of bad files.
    static void describe(platform::Describer<Part>& d) {
        d.field("Label", &Part::Label)
            .field("Count", &Part::Count)
            .field("Flag", &Part::Flag)
            .field("Tint", &Part::Tint)
            .field("Kind", &Part::Kind)
            .field("settings", &Part::settings)
            .field("Others", &Part::Others)
            .field("Partner", &Part::Partner)
            .field("Twin", &Part::Twin)
            .field("Effect", &Part::Effect)
            .field("OnPing", &Part::OnPing)
            .method("Ping", &Part::Ping);
    }
};

// The constructor runs during static initialisation, before a test starts, and ties the type to
// the name written in level files, which differs from the C++ name.
const platform::RegisterComponent<Part> registration{"SceneTestPart"};

// Has no fields. It exists to be the wrong kind of component when a reference asks for a Part.
class Other : public platform::Component {
public:
    static void describe(platform::Describer<Other>&) {}
};
const platform::RegisterComponent<Other> otherRegistration{"SceneTestOther"};

// Fields that must agree: Needed asks for a Partner.
class Paired : public platform::Component {
public:
    bool Needed = false;
    platform::Ref<platform::GameObject> Partner;
    // Depends on references being resolved first. Run earlier, it would see an empty Partner and
    // refuse a correct scene. The field name passed to error() becomes part of the reported place.
    void checkLevelData(platform::LevelDataCheck& check) const {
        if (Needed && !Partner) {
            check.error("Partner", "needed when Needed is set");
        }
    }
    static void describe(platform::Describer<Paired>& d) {
        d.field("Needed", &Paired::Needed).field("Partner", &Paired::Partner);
    }
};
const platform::RegisterComponent<Paired> pairedRegistration{"SceneTestPaired"};

class Single : public platform::Component {};
// OnePerObject makes a second copy on the same object a load error, which the test of bad files
// provokes.
const platform::RegisterComponent<Single> singleRegistration{"SceneTestSingle", platform::Multiplicity::OnePerObject};

// Shared by the whole process and not reset between tests, so a test that reads it must first load
// a scene that sets it.
float sceneGravityY = 0;
const platform::RegisterSceneSetting<platform::Vec3> gravitySetting{
    "testGravity", platform::Vec3{0, -9.8f, 0}, [](platform::World&, const platform::Vec3& g) { sceneGravityY = g.y; }};

class SceneLoaderTest : public ::testing::Test {
protected:
    // The asset roots and the template cache are static, so they outlive a single test. Relative
    // template paths are looked up under the fixtures, and clearing the cache makes each test read
    // its templates afresh.
    void SetUp() override {
        platform::AssetPaths::setRoots({SCENE_FIXTURES});
        platform::SceneLoader::clearTemplateCache();
    }
    // The text is parsed before the loader sees it, so this helper suits well-formed JSON only;
    // malformed text has to go through a file. "test.json" is the file name the expected reports
    // start with.
    platform::LoadResult load(const char* text) { return platform::SceneLoader::loadScene(world, Json::parse(text), "test.json"); }
    platform::World world;
};

TEST_F(SceneLoaderTest, FieldsRecordsArraysReferencesAndTemplatesLoad) {
    // Object "a" refers to "b", which comes later in the file, and to its own child by the numeric
    // id 7. Both work only if references are resolved after the objects exist.
    auto result = load(R"({
      "settings": {"testGravity": [0, -20, 0]},
      "objects": [
        {"id": "a", "name": "A", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0],
         "components": [{"type": "SceneTestPart", "fields": {
            "Label": "alpha", "Count": 4, "Flag": true, "Tint": "#FF000080", "Kind": "Wild",
            "settings": {"Speed": 5, "tips": [{"tip": ["a", "b", "c", "d", "e"]}]},
            "Others": [{"ref": "b"}, {"ref": 7}], "Partner": {"ref": "b"}, "Twin": {"ref": "b"},
            "Effect": "templates/Spark.json",
            "OnPing": [{"target": {"ref": "b"}, "component": "SceneTestPart", "method": "Ping"}]}}],
         "children": [{"id": 7, "name": "Seven", "active": false}]},
        {"id": "b", "name": "B", "components": [{"type": "SceneTestPart", "enabled": false}]}
      ]})");
    ASSERT_TRUE(result.ok()) << platform::describeIssues(result.issues);
    auto* a = world.findObject("A")->getComponent<Part>();
    auto* b = world.findObject("B")->getComponent<Part>();
    EXPECT_EQ(a->labelAtCreation, "alpha"); // level data is in place before the creation call
    EXPECT_EQ(a->Count, 4);
    EXPECT_TRUE(a->Flag);
    // The last two hex digits are alpha: 0x80 is 128, so 128 / 255, about 0.502.
    EXPECT_NEAR(a->Tint.a, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(a->Kind, Mode::Wild);
    EXPECT_EQ(a->settings.Speed, 5);
    EXPECT_EQ(a->settings.Forward, (platform::Vec3{0, 90, 0})); // untouched default
    ASSERT_EQ(a->settings.tips.size(), 1u);
    EXPECT_EQ(a->settings.tips[0].tip[4], "e");
    ASSERT_EQ(a->Others.size(), 2u);
    EXPECT_EQ(a->Others[0].get(), &b->gameObject());
    EXPECT_EQ(a->Others[1]->name(), "Seven");
    EXPECT_FALSE(a->Others[1]->activeSelf());
    // The file names only the object "b"; the field's type makes the loader pick the Part on it.
    EXPECT_EQ(a->Twin.get(), b);
    EXPECT_FALSE(b->enabled());
    EXPECT_NEAR(a->transform().eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(sceneGravityY, -20);
    // The target was loaded with enabled set to false, and the bound method still runs on it.
    a->OnPing.invoke();
    EXPECT_EQ(b->pings, 1);

    ASSERT_TRUE(a->Effect);
    // Loading the scene only stored the template in Effect. The copy enters the world here, at the
    // position given.
    auto* spark = platform::instantiate(world, a->Effect, {5, 0, 0}, platform::Quat::identity());
    ASSERT_NE(spark, nullptr);
    auto* sparkPart = spark->getComponent<Part>();
    EXPECT_EQ(sparkPart->Label, "spark");
    EXPECT_EQ(spark->tag(), "Effect");
    EXPECT_EQ(spark->transform().position(), (platform::Vec3{5, 0, 0}));
    // A reference inside a template points into the copy, not the template.
    EXPECT_EQ(sparkPart->Partner.get(), spark->transform().find("Glow"));
}

TEST_F(SceneLoaderTest, BadFilesAreReportedPreciselyAndLeaveNothingBehind) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Some entries give the whole line and others only its telling part, because the comparison
    // looks for a substring. A nested object is named by its path, as in 'X/Y', and a fault inside
    // a template is reported under the template's file, not under test.json.
    const Case cases[] = {
        {R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})",
         "test.json: object 'X': component 'Nope': unknown component type"},
        {R"({"objects": [{"name": "X", "components": [{"type": "SceneTestPart", "fields": {"Lable": "x"}}]}]})",
         "test.json: object 'X': component 'SceneTestPart': field 'Lable': unknown field"},
        {R"({"objects": [{"name": "X", "components": [{"type": "SceneTestPart", "fields": {"Count": "four"}}]}]})",
         "test.json: object 'X': component 'SceneTestPart': field 'Count': expected an integer, got text"},
        {R"({"objects": [{"name": "X", "components": [{"type": "SceneTestPart", "fields": {"settings": {"tips": [{"tip": [1]}]}}}]}]})",
         "field 'settings.tips[0].tip[0]': expected text, got an integer"},
        {R"({"objects": [{"name": "X", "components": [{"type": "SceneTestPart", "fields": {"Partner": {"ref": "ghost"}}}]}]})",
         "field 'Partner': dangling reference: no object has id 'ghost'"},
        {R"({"objects": [{"name": "X", "components": [{"type": "SceneTestPart", "fields": {"Kind": "Mild"}}]}]})",
         "field 'Kind': expected one of enum(Calm|Wild)"},
        {R"({"objects": [{"name": "X", "components": [{"type": "SceneTestPart", "fields": {"Effect": "templates/Broken.json"}}]}]})",
         "templates/Broken.json: object 'Broken': component 'SceneTestPart': field 'NoSuchField': unknown field"},
        {R"({"objects": [{"name": "X", "components": [{"type": "SceneTestPart", "fields": {"OnPing": [{"target": {"ref": "x"}, "component": "SceneTestPart", "method": "Pong"}]}}]}]})",
         "has no bindable method 'Pong'"},
        {R"({"settings": {"fogg": 1}, "objects": []})", "field 'settings.fogg': unknown scene setting"},
        {R"({"objects": [{"name": "X", "id": "d"}, {"name": "Y", "id": "d"}]})", "duplicate id 'd'"},
        {R"({"objects": [{"name": "X", "colour": 1}]})", "unknown object key 'colour'"},
        {R"({"objects": [{"name": "X", "components": [{"type": "SceneTestSingle"}, {"type": "SceneTestSingle"}]}]})",
         "object 'X': component 'SceneTestSingle': a second one on the object"},
        {R"({"objects": [{"name": "X", "children": [{"name": "Y", "components": [{"type": "SceneTestPaired", "fields": {"Needed": true}}]}]}]})",
         "test.json: object 'X/Y': component 'SceneTestPaired': field 'Partner': needed when Needed is set"},
    };
    // The resident shows that a refused load neither adds nor removes objects. One world serves
    // all the cases, so a leftover from one would also upset the counts of the next.
    platform::GameObject& resident = world.createObject("Resident");
    for (const auto& c : cases) {
        auto result = load(c.text);
        ASSERT_FALSE(result.ok()) << c.text;
        std::string report = platform::describeIssues(result.issues);
        EXPECT_NE(report.find(c.expected), std::string::npos) << "report:\n" << report << "expected: " << c.expected;
        EXPECT_EQ(world.objectCount(), 1u) << c.text;
        EXPECT_EQ(world.rootObjects(), std::vector<platform::GameObject*>{&resident}) << c.text;
    }
}

// Each fixture must be refused with its file (or the template's) and a message that says
// what is wrong and where; none may crash, recurse forever or be read as something else.
TEST_F(SceneLoaderTest, HostileFixturesAreRefusedWithFileAndPlace) {
    struct Case {
        const char* fixture;
        std::vector<std::string> expected;
    };
    // A fixture may need several messages: a broken template is reported both at the field that
    // asks for it and in the template's own file. A cycle is spelled out as the chain of files
    // leading back to the repeated one. In the NUL case the doubled backslash means the report
    // shows the escape as text, not the raw character.
    const Case cases[] = {
        {"NumberOverflow.json", {"NumberOverflow.json: number out of range at byte 50, line 3, column 20: 1e999"}},
        {"TemplateOverflow.json",
         {"field 'template': template 'templates/Overflow.json' cannot be used",
          "templates/Overflow.json: number out of range at byte 36, line 2, column 15: -1e400"}},
        {"TemplateCycle.json",
         {"templates/CycleB.json: object 'CycleB/Back': field 'template': template contains itself: "
          "templates/CycleA.json -> templates/CycleB.json -> templates/CycleA.json"}},
        {"TemplateInItself.json",
         {"templates/SelfContained.json: object 'Doll/Smaller': field 'template': template contains itself: "
          "templates/SelfContained.json -> templates/SelfContained.json"}},
        {"TemplateAbsolute.json", {"object 'X': field 'template': template path '/etc/passwd' must be relative"}},
        {"TemplateOutside.json",
         {"field 'Effect': template path 'templates/../../Secret.json' must stay inside the asset folders"}},
        {"TemplateNul.json",
         {"field 'Effect': template path 'templates/Spark.json\\u0000.txt' must not contain a NUL character"}},
        {"ReferenceOfTheWrongType.json",
         {"field 'Twin': object 'other' has no SceneTestPart: it has SceneTestOther, SceneTestOther"}},
        {"ReferenceToABareObject.json", {"field 'Twin': object '3' has no SceneTestPart: it has no components"}},
    };
    for (const auto& c : cases) {
        // Cleared once per fixture, so no template carries over from the one before. The load
        // below then runs on whatever cache the validation left.
        platform::SceneLoader::clearTemplateCache();
        const auto file = std::filesystem::path(SCENE_FIXTURES) / "hostile" / c.fixture;
        const std::string report = platform::describeIssues(platform::SceneLoader::validateFile(file));
        for (const auto& expected : c.expected) {
            EXPECT_NE(report.find(expected), std::string::npos) << "report:\n" << report << "expected: " << expected;
        }
        // Validation takes no world, so the load is repeated here to show that the same file also
        // leaves a world empty.
        auto result = platform::SceneLoader::loadSceneFile(world, file);
        EXPECT_FALSE(result.ok()) << c.fixture;
        EXPECT_EQ(world.objectCount(), 0u) << c.fixture;
    }
}

// "y" follows "X" in the file, so Partner can be set only after both have been read. The same
// Needed flag without a Partner is refused in the test of bad files.
TEST_F(SceneLoaderTest, AComponentChecksItsFieldsTogetherOnceItsReferencesAreResolved) {
    auto result = load(R"({"objects": [
        {"name": "X", "components": [{"type": "SceneTestPaired", "fields": {"Needed": true, "Partner": {"ref": "y"}}}]},
        {"id": "y", "name": "Y"}]})");
    EXPECT_TRUE(result.ok()) << platform::describeIssues(result.issues);
}

TEST_F(SceneLoaderTest, ATemplateMayNameItselfAndRepeatAnotherWithoutBeingACycle) {
    auto result = load(R"({"objects": [{"name": "X", "template": "templates/Pair.json"}]})");
    ASSERT_TRUE(result.ok()) << platform::describeIssues(result.issues);
    auto* pair = world.findObject("X")->getComponent<Part>();
    ASSERT_TRUE(pair->Effect);
    // A template held in a field is only a reference, so Pair can name itself without being
    // expanded. The 'template' key of an object is different: it expands in place, and there the
    // same self-reference is an error.
    EXPECT_EQ(pair->Effect->path(), "templates/Pair.json");
    auto* copy = platform::instantiate(world, pair->Effect, {0, 0, 0}, platform::Quat::identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().find("Right")->getComponent<Part>()->Label, "spark");
}

// Reserves the full length first, so a million pieces are appended without regrowing the string.
// The count must not be negative, since the cast would turn it into an enormous size; zero gives
// an empty string.
std::string repeated(const std::string& piece, int times) {
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Files too large to commit, made here: each is refused without overflowing the stack and
// without echoing more than a short prefix of what it holds.
TEST_F(SceneLoaderTest, DeepAndHugeFilesAreRefusedBriefly) {
    const std::string huge(10'000'000, 'a');
    const std::string part = R"({"name": "X", "components": [{"type": "SceneTestPart", "fields": )";
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The first two cases attack depth and the rest length. Each "children" step opens an object
    // and an array, so 100,000 steps nest about 200,000 levels. The other four put ten million
    // letters in a value, a name, a key and a path, places a message might quote.
    const Case cases[] = {
        {"children", R"({"objects": [)" + repeated(R"({"name": "N", "children": [)", 100'000) +
                         repeated("]}", 100'000) + "]}",
         "nested deeper than 256 levels at objects[0].children[0].children[0]"},
        {"array", R"({"objects": [)" + part + R"({"Others": )" + repeated("[", 1'000'000) + repeated("]", 1'000'000) +
                      "}}]}]}",
         "nested deeper than 256 levels at objects[0].components[0].fields.Others[0][0]"},
        {"value", R"({"objects": [)" + part + R"({"Kind": ")" + huge + R"("}}]}]})",
         "expected one of enum(Calm|Wild), got \"aaaa"},
        {"name", R"({"objects": [{"colour": 1, "name": ")" + huge + R"("}]})", "unknown object key 'colour'"},
        {"key", R"({"objects": [)" + part + R"({")" + huge + R"(": 1}}]}]})", "unknown field"},
        {"path", R"({"objects": [{"name": "X", "template": ")" + huge + R"("}]})", "template file not found"},
    };
    corvalis_test::TempFolder folder("corvalis-hostile");
    for (const auto& c : cases) {
        const auto file = folder / (std::string(c.name) + ".json");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before it is validated.
        std::ofstream(file) << c.text;
        const auto issues = platform::SceneLoader::validateFile(file);
        const std::string report = platform::describeIssues(issues);
        EXPECT_NE(report.find(c.expected), std::string::npos) << c.name << " report:\n" << report;
        // The bound grows with the number of issues: one issue allows fewer than 400 characters,
        // against an input of ten million.
        EXPECT_LT(report.size(), 200 * issues.size() + 200) << c.name;
        if (c.text.find(huge) != std::string::npos) {
            // Shortened text ends with its size in brackets. The match stops before the last digit
            // of 10000000, so it accepts nearby sizes too.
            EXPECT_NE(report.find("... (1000000"), std::string::npos) << c.name << " report:\n" << report;
        }
    }
}

TEST_F(SceneLoaderTest, MalformedJsonNamesTheFileAndPlace) {
    auto path = std::filesystem::temp_directory_path() / "corvalis-malformed.json";
    {
        std::ofstream out(path);
        // The array is closed while the object inside it is still open, so parsing stops there and
        // gives a single issue.
        out << "{\"objects\": [ {\"name\": \"X\" ]}";
    }
    auto issues = platform::SceneLoader::validateFile(path);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].file, path.string());
    EXPECT_NE(issues[0].message.find("malformed JSON at byte"), std::string::npos);
    std::filesystem::remove(path);
}

TEST_F(SceneLoaderTest, AssetPathsStayInsideTheAssetFolders) {
    // The third path enters a folder and then climbs two levels, ending above the root although it
    // starts inside.
    for (const char* path : {"../secret.json", "/etc/passwd", "templates/../../x.json", ""}) {
        EXPECT_FALSE(platform::AssetPaths::isSafeRelative(path)) << path;
    }
    EXPECT_TRUE(platform::AssetPaths::isSafeRelative("templates/Spark.json"));
}

} // namespace
