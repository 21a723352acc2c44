/*
 * Exercises material copies, named material properties, and the reading of material and mesh
 * fields. A renderer draws its shared material until its own copy is asked for, and pointer
 * comparisons tell the two apart. The asset tests write files into an AssetFolder, then read a
 * path through FieldCodec with an AssetFileReader that gathers errors, so a bad file shows both as
 * a value left alone and as a message. The folder has to exist before a field is read, because it
 * sets the asset roots.
 */
#include <gtest/gtest.h>

#include "AssetFolder.h"
#include "platform/core/World.h"
#include "platform/scene3d/AssetFileReader.h"
#include "platform/scene3d/Material.h"
#include "platform/scene3d/MeshRenderer.h"

using namespace platform;

namespace {

const Color kRed{1, 0, 0, 1};

// Reads a path as a scene field would. Each call uses a new reader and overwrites errors, so the
// text belongs to this read alone; the material starts out null and stays null when the read
// fails.
MaterialRef readMaterialField(const std::string& path, std::string& errors) {
    AssetFileReader context("scene.json");
    MaterialRef material;
    FieldCodec<MaterialRef>::read(Json(path), material, context);
    errors = context.errorText();
    return material;
}

} // namespace

TEST(MeshRendererMaterial, OwnCopyLeavesTheSharedMaterialAlone) {
    World world;
    auto shared = std::make_shared<Material>("Shared");
    auto& first = world.createObject("first").addComponent<MeshRenderer>();
    auto& second = world.createObject("second").addComponent<MeshRenderer>();
    first.setSharedMaterial(shared);
    second.setSharedMaterial(shared);

    const MaterialRef own = first.material();
    own->setColor(kRed);

    EXPECT_NE(own, shared);
    EXPECT_EQ(shared->color(), Color::white());
    EXPECT_EQ(second.sharedMaterial(), shared);
    EXPECT_EQ(first.sharedMaterial(), own) << "what is drawn is the own copy from now on";
    EXPECT_EQ(first.material(), own) << "the copy is made once";

    // Assigning a shared material drops the own copy, even when it is the same material as before.
    // The local variable own still keeps the old copy alive, so the next copy cannot reuse its
    // address and the pointer comparison below is reliable.
    first.setSharedMaterial(shared);
    EXPECT_FALSE(first.hasOwnMaterial());
    EXPECT_NE(first.material(), own) << "a new shared material means a new copy";
}

TEST(MeshRendererMaterial, OwnCopyWithoutAMaterialIsAFreshWhiteOne) {
    World world;
    auto& renderer = world.createObject("o").addComponent<MeshRenderer>();
    ASSERT_NE(renderer.material(), nullptr);
    EXPECT_EQ(renderer.material()->color(), Color::white());
}

TEST(MaterialProperties, NamedPropertiesAndKeywords) {
    Material material;
    EXPECT_EQ(material.emissionColor(), Color::black());
    // A name that was not set reads as clear, while the emission colour falls back to opaque
    // black.
    EXPECT_EQ(material.getColor("_Unset"), Color::clear());

    // Setting the colour by name and enabling the keyword is what emissionEnabled() and
    // emissionColor() read back; the colour alone does not carry the on/off state.
    material.setColor(Material::kEmissionColor, kRed);
    material.enableKeyword(Material::kEmissionKeyword);
    EXPECT_TRUE(material.emissionEnabled());
    EXPECT_EQ(material.emissionColor(), kRed);

    Material copy(material);
    material.disableKeyword(Material::kEmissionKeyword);
    EXPECT_FALSE(material.emissionEnabled());
    EXPECT_TRUE(copy.emissionEnabled()) << "a copy does not follow its original";

    auto texture = Texture::renderTarget("rt", 4, 4);
    material.setMainTexture(texture);
    EXPECT_EQ(material.getTexture(Material::kMainTexture), texture);
    material.setMainTexture(nullptr);
    EXPECT_EQ(material.mainTexture(), nullptr);
}

TEST(MaterialAsset, LoadsOnceAndIsSharedByEveryField) {
    AssetFolder assets;
    assets.write("textures/glow.json", R"({"renderTarget": {"width": 8, "height": 8}})");
    // The named entries check the general lists next to the dedicated fields. Colours come in
    // three forms: four numbers, a hex string, and three numbers whose alpha becomes 1, so [0, 1,
    // 0] is read as {0, 1, 0, 1}.
    assets.write("materials/line.json", R"({
        "color": [0, 0, 1, 0.5], "transparent": true, "emission": true, "emissionColor": "#FF0000",
        "colors": [{"name": "_RimColor", "value": [0, 1, 0]}],
        "textures": [{"name": "_Glow", "value": "textures/glow.json"}],
        "keywords": ["_RIM"]})");

    std::string errors;
    MaterialRef first = readMaterialField("materials/line.json", errors);
    ASSERT_NE(first, nullptr) << errors;
    EXPECT_EQ(first->color(), (Color{0, 0, 1, 0.5f}));
    EXPECT_TRUE(first->transparent());
    EXPECT_TRUE(first->emissionEnabled());
    EXPECT_EQ(first->emissionColor(), kRed);
    EXPECT_EQ(first->getColor("_RimColor"), (Color{0, 1, 0, 1}));
    ASSERT_NE(first->getTexture("_Glow"), nullptr);
    EXPECT_TRUE(first->getTexture("_Glow")->isRenderTarget());
    EXPECT_TRUE(first->isKeywordEnabled("_RIM"));
    EXPECT_EQ(first->assetPath(), "materials/line.json");

    // A second read of the same path returns the same object, which is why recolouring it through
    // one reference shows through the other.
    MaterialRef second = readMaterialField("materials/line.json", errors);
    EXPECT_EQ(first, second);
    first->setColor(kRed);
    EXPECT_EQ(second->color(), kRed);
}

TEST(MaterialAsset, BadFilesAreReportedWithTheField) {
    AssetFolder assets;
    const struct {
        const char* contents;
        const char* expected;
    } cases[] = {
        {R"({"colour": [1, 0, 0]})", "colour: unknown field"},
        {R"({"color": "red"})", "color: expected a colour"},
        {R"({"mainTexture": "textures/missing.png"})", "asset not found"},
        {"{not json", "is not valid JSON"},
    };
    for (const auto& c : cases) {
        // All cases reuse one path, so a result remembered from the previous contents must not
        // answer for the new ones.
        AssetLoaders::clearCache();
        assets.write("materials/bad.json", c.contents);
        std::string errors;
        EXPECT_EQ(readMaterialField("materials/bad.json", errors), nullptr) << c.contents;
        EXPECT_NE(errors.find(c.expected), std::string::npos) << errors;
    }
}

TEST(MeshNameField, AcceptsBuiltinsAndExistingModelsOnly) {
    AssetFolder assets;
    // These four bytes are not a complete model, so accepting the name shows that the field does
    // not parse the file's contents.
    assets.write("models/rock.glb", "glTF");
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {{"cube", true}, {"quad", true}, {"", true}, {"models/rock.glb", true},
                 {"models/missing.gltf", false}, {"models/rock.obj", false}, {"Cube", false}};
    for (const auto& c : cases) {
        AssetFileReader context("scene.json");
        // A recognisable starting name proves that a refused value leaves the field as it was.
        // "Cube" is refused where "cube" is accepted, so built-in names are case-sensitive.
        MeshName mesh{"before"};
        FieldCodec<MeshName>::read(Json(c.name), mesh, context);
        EXPECT_EQ(context.errorText().empty(), c.accepted) << c.name << ": " << context.errorText();
        EXPECT_EQ(mesh.name, c.accepted ? c.name : "before");
    }
}
