/*
 * Holds the property store behind a material and turns material files and level data into shared
 * materials. A path in level data goes through the asset loader, which reads the JSON into a plain
 * record and then applies that record to a new material through its setters. The field codec takes
 * the cached result, makes it mutable again and stamps it with its path, which is what lets it be
 * written back later.
 */
#include "platform/scene3d/Material.h"

#include <vector>

#include "platform/core/Asset.h"
#include "platform/scene3d/AssetFileReader.h"

namespace platform {

namespace {

struct NamedColor {
    std::string name;
    Color value;

    static void describe(Describer<NamedColor>& d) { d.field("name", &NamedColor::name).field("value", &NamedColor::value); }
};

struct NamedTexture {
    std::string name;
    Asset<Texture> value;

    static void describe(Describer<NamedTexture>& d) {
        d.field("name", &NamedTexture::name).field("value", &NamedTexture::value);
    }
};

// The defaults here stand for keys the file leaves out. They match what the Material constructor
// sets, so an empty file gives the same look as a material made in code.
struct MaterialFile {
    Color color = Color::white();
    Asset<Texture> mainTexture;
    bool emission = false;
    Color emissionColor = Color::black();
    bool transparent = false;
    std::vector<NamedColor> colors;
    std::vector<NamedTexture> textures;
    std::vector<std::string> keywords;

    static void describe(Describer<MaterialFile>& d) {
        d.field("color", &MaterialFile::color)
            .field("mainTexture", &MaterialFile::mainTexture)
            .field("emission", &MaterialFile::emission)
            .field("emissionColor", &MaterialFile::emissionColor)
            .field("transparent", &MaterialFile::transparent)
            .field("colors", &MaterialFile::colors)
            .field("textures", &MaterialFile::textures)
            .field("keywords", &MaterialFile::keywords);
    }
};

// The bool exists so that its initialiser runs at static initialisation and registers the loader;
// its value is not read.
[[maybe_unused]] const bool registered = [] {
    AssetLoaders::registerLoader<Material>(loadMaterialAsset);
    return true;
}();

} // namespace

Material::Material(std::string name) : name_(std::move(name)) {
    colors_.emplace(kColor, Color::white());
    colors_.emplace(kEmissionColor, Color::black());
}

// `assetPath_` is left out of the list, so a copy starts with an empty path and is written to
// level data as null. Copying "Rock" gives "Rock (Instance)". Since this constructor is declared,
// there is no implicit move: std::move on a material copies as well.
Material::Material(const Material& other)
    : name_(other.name_ + " (Instance)"), colors_(other.colors_), textures_(other.textures_), keywords_(other.keywords_),
      transparent_(other.transparent_) {}

// Clear is also a value that can be stored; use hasColor() to tell an unset property from one set
// to it.
Color Material::getColor(std::string_view property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::clear() : it->second;
}

void Material::setColor(std::string_view property, Color color) {
    if (auto it = colors_.find(property); it != colors_.end()) {
        it->second = color;
    } else {
        colors_.emplace(property, color);
    }
}

std::shared_ptr<const Texture> Material::getTexture(std::string_view property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

// A null texture erases the entry instead of being stored, so `textures_` holds no null pointers
// and code walking textures() sees just the properties in use.
void Material::setTexture(std::string_view property, std::shared_ptr<const Texture> texture) {
    auto it = textures_.find(property);
    if (!texture) {
        if (it != textures_.end()) {
            textures_.erase(it);
        }
    } else if (it != textures_.end()) {
        it->second = std::move(texture);
    } else {
        textures_.emplace(property, std::move(texture));
    }
}

void Material::disableKeyword(std::string_view keyword) {
    if (auto it = keywords_.find(keyword); it != keywords_.end()) {
        keywords_.erase(it);
    }
}

// The order of the steps decides conflicts. The lists come after the single keys, so a "_Color"
// entry in "colors" replaces "color", and a "_MainTex" entry in "textures" replaces "mainTexture",
// or clears it when its value holds no texture. Likewise "emission": false with "_EMISSION" among
// the keywords still ends with emission on.
std::shared_ptr<const Material> loadMaterialAsset(const std::filesystem::path& file, std::string& error) {
    AssetFileReader reader(file);
    MaterialFile description;
    if (!reader.read(description)) {
        error = reader.errorText();
        return nullptr;
    }
    // Made mutable on purpose: level data shares it and game code recolours it (see MaterialRef).
    auto material = std::make_shared<Material>(file.stem().string());
    material->setColor(description.color);
    material->setMainTexture(description.mainTexture.resource);
    material->setColor(Material::kEmissionColor, description.emissionColor);
    if (description.emission) {
        material->enableKeyword(Material::kEmissionKeyword);
    }
    material->setTransparent(description.transparent);
    for (const auto& named : description.colors) {
        material->setColor(named.name, named.value);
    }
    for (const auto& named : description.textures) {
        material->setTexture(named.name, named.value.resource);
    }
    for (const auto& keyword : description.keywords) {
        material->enableKeyword(keyword);
    }
    return material;
}

// JSON null clears the field, while a value of the wrong type or a failed load leaves `out` as it
// was.
void FieldCodec<MaterialRef>::read(const Json& value, MaterialRef& out, FieldReadContext& context) {
    if (value.is_null()) {
        out.reset();
        return;
    }
    if (!value.is_string()) {
        context.error("expected a material path (text), got " + jsonTypeName(value));
        return;
    }
    const auto path = value.get<std::string>();
    // The cast is unchecked: it relies on the type id passed here naming the same type as the
    // cast.
    auto loaded = std::static_pointer_cast<const Material>(context.loadAsset(typeid(Material), path));
    if (!loaded) {
        return;
    }
    // The loader made it non-const, so sharing it mutable is sound; the asset cache keeps it
    // alive so every field naming PATH shares this one material.
    out = std::const_pointer_cast<Material>(loaded);
    // The loader sets no path, so the first field to read the material stamps it. Later fields
    // find it set and leave it alone.
    if (out->assetPath().empty()) {
        out->setAssetPath(path);
    }
}

Json FieldCodec<MaterialRef>::write(const MaterialRef& value, const FieldWriteContext&) {
    return value && !value->assetPath().empty() ? Json(value->assetPath()) : Json(nullptr);
}

} // namespace platform
