#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/FieldCodec.h"
#include "platform/math/Color.h"
#include "platform/scene3d/Texture.h"

namespace platform {

// What a surface looks like: named colour and texture properties and shader keywords.
// The well-known names: "_Color" (main colour, white by default), "_MainTex" (main texture),
// "_EmissionColor" (black by default) with the keyword "_EMISSION" switching the glow on.
// Alpha counts only when `transparent` is set.
//
// Materials are shared and mutable: every renderer holding one sees its changes. A material
// asset (assets/materials/NAME.json) loads once per path, so level data naming the same path
// names the same material. Copying a material makes an independent one (MeshRenderer's own
// copy comes from there).
class Material {
public:
    static constexpr std::string_view kColor = "_Color";
    static constexpr std::string_view kMainTexture = "_MainTex";
    static constexpr std::string_view kEmissionColor = "_EmissionColor";
    static constexpr std::string_view kEmissionKeyword = "_EMISSION";

    explicit Material(std::string name = "Material");
    // An independent copy with every property and keyword; it belongs to no asset path.
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // The asset path it was loaded from; empty for materials made in code and for copies.
    const std::string& assetPath() const { return assetPath_; }
    void setAssetPath(std::string path) { assetPath_ = std::move(path); }

    Color color() const { return getColor(kColor); }
    void setColor(Color color) { setColor(kColor, color); }
    std::shared_ptr<const Texture> mainTexture() const { return getTexture(kMainTexture); }
    void setMainTexture(std::shared_ptr<const Texture> texture) { setTexture(kMainTexture, std::move(texture)); }

    bool hasColor(std::string_view property) const { return colors_.find(property) != colors_.end(); }
    // A colour property never set reads as (0, 0, 0, 0).
    Color getColor(std::string_view property) const;
    void setColor(std::string_view property, Color color);
    // Null when the property holds no texture.
    std::shared_ptr<const Texture> getTexture(std::string_view property) const;
    // Null clears the property.
    void setTexture(std::string_view property, std::shared_ptr<const Texture> texture);

    void enableKeyword(std::string_view keyword) { keywords_.emplace(keyword); }
    void disableKeyword(std::string_view keyword);
    bool isKeywordEnabled(std::string_view keyword) const { return keywords_.find(keyword) != keywords_.end(); }
    const std::set<std::string, std::less<>>& keywords() const { return keywords_; }

    bool emissionEnabled() const { return isKeywordEnabled(kEmissionKeyword); }
    Color emissionColor() const { return getColor(kEmissionColor); }

    bool transparent() const { return transparent_; }
    void setTransparent(bool transparent) { transparent_ = transparent; }

    const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
    const std::map<std::string, std::shared_ptr<const Texture>, std::less<>>& textures() const { return textures_; }

private:
    std::string name_;
    std::string assetPath_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, std::shared_ptr<const Texture>, std::less<>> textures_;
    std::set<std::string, std::less<>> keywords_;
    bool transparent_ = false;
};

using MaterialRef = std::shared_ptr<Material>;

// The asset loader for assets/materials/*.json; null with the reason in ERROR. The file:
//   {"color": [r,g,b,a], "mainTexture": "textures/a.png", "emission": true,
//    "emissionColor": [r,g,b,a], "transparent": false,
//    "colors": [{"name": "_RimColor", "value": [r,g,b,a]}],
//    "textures": [{"name": "_Detail", "value": "textures/b.png"}], "keywords": ["_X"]}
// every key optional.
std::shared_ptr<const Material> loadMaterialAsset(const std::filesystem::path& file, std::string& error);

// Level data names a material by its asset path, or null for none.
template <>
struct FieldCodec<MaterialRef> {
    static std::string typeName() { return "material path"; }
    static void read(const Json& value, MaterialRef& out, FieldReadContext& context);
    static Json write(const MaterialRef& value, const FieldWriteContext&);
};

} // namespace platform
