#pragma once

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/render/gl/Frustum.h"
#include "platform/render/gl/GpuMesh.h"
#include "platform/render/gl/MeshData.h"
#include "platform/render/gl/PostProcessor.h"
#include "platform/render/gl/RenderTarget.h"
#include "platform/render/gl/ShaderProgram.h"
#include "platform/render/gl/ShadowMap.h"
#include "platform/render/gl/TextureStore.h"
#include "platform/render/gl/UiRenderer.h"

namespace platform::gfx::gl {

// The forward renderer. First each texture view into its render texture, then the main
// view: shadow pass, sky, far-plane pictures, opaque pass, transparent pass back to front,
// trails and particles, near-plane pictures, then post-processing and the UI. Every frame
// is drawn into its own target first, so the window and offscreen pictures go the same way.
class GlRenderer final : public Renderer {
public:
    // Null, with the reason in `error`, when a shader does not build on this context.
    static std::unique_ptr<GlRenderer> create(Window& window, const RendererOptions& options, std::string& error);
    ~GlRenderer() override;

    MeshId loadMesh(std::string_view name) override;
    TextureId loadTexture(std::string_view path) override;
    TextureId createTexture(int width, int height, std::span<const std::uint8_t> rgba) override;
    TextureId loadCubemap(const std::array<std::string, 6>& facePaths) override;
    TextureId createCubemap(int size, const std::array<std::span<const std::uint8_t>, 6>& faces) override;
    TextureId createRenderTexture(int width, int height) override;
    bool writeTexturePixels(TextureId texture, int width, int height, std::span<const std::uint8_t> rgba) override;
    StaticGroupId addStaticGeometry(std::span<const StaticInstance> instances) override;
    void removeStaticGeometry(StaticGroupId group) override;
    void setQualityLevel(int level) override;
    int qualityLevel() const override { return quality_; }
    void render(const RenderFrame& frame) override;
    std::optional<Image> renderToImage(const RenderFrame& frame, int width, int height) override;
    FrameStats lastFrameStats() const override { return stats_; }

private:
    struct MeshRecord {
        MeshData data;  // kept for merging static geometry
        Aabb bounds;
        std::unique_ptr<GpuMesh> gpu;
    };
    struct ChunkRecord {
        MaterialKey material = 0;
        bool castShadows = true;
        Aabb bounds;
        std::unique_ptr<GpuMesh> gpu;
    };
    // One thing to draw this frame, mesh or static chunk.
    struct DrawItem {
        const GpuMesh* mesh = nullptr;
        glm::mat4 model{1.0f};
        const Material* material = nullptr;
        Aabb bounds;
        bool castShadows = true;
        float depth = 0.0f;  // view distance, for the back-to-front sort
    };
    struct FrameView;

    GlRenderer(Window& window, const RendererOptions& options);
    bool buildPrograms(std::string& error);
    MeshId addMesh(const std::string& name, MeshData data);
    void drawFrame(const RenderFrame& frame, GLuint output, int width, int height);
    void drawTextureView(const RenderFrame& frame, const TextureView& target);
    // Collects what CAMERA sees and draws its shadow map.
    FrameView prepareView(const RenderFrame& frame, const Camera& camera, int width, int height);
    void drawView(const RenderFrame& frame, const Camera& camera, const FrameView& view);
    void drawPictures(const Camera& camera, bool nearPlane);
    // The texture to bind for ID: white while ID is the texture being drawn into.
    GLuint sampled(TextureId id) const;
    void collectItems(const RenderFrame& frame, const FrameView& view);
    void shadowPass(const FrameView& view);
    void drawSky(const RenderFrame& frame, const FrameView& view);
    void setFrameUniforms(ShaderProgram& program, const RenderFrame& frame, const FrameView& view);
    void drawLit(const RenderFrame& frame, const FrameView& view);
    void drawEffects(const RenderFrame& frame, const FrameView& view);
    void countDraw(const GpuMesh& mesh);

    Window& window_;
    RendererOptions options_;
    ShaderDialect dialect_ = ShaderDialect::Gl33;
    int quality_ = 0;
    int maxSamples_ = 0;
    FrameStats stats_;

    std::vector<MeshRecord> meshes_;  // MeshId - 1 indexes here
    std::unordered_map<std::string, MeshId> meshIds_;
    std::map<StaticGroupId, std::vector<ChunkRecord>> staticGroups_;
    StaticGroupId nextGroup_ = 1;

    std::unique_ptr<TextureStore> textures_;
    ShaderProgram lit_;
    ShaderProgram depth_;
    ShaderProgram sky_;
    ShaderProgram picture_;
    ShaderProgram effect_;
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<PostProcessor> post_;
    std::unique_ptr<ShadowMap> shadowMap_;
    std::unique_ptr<DynamicMesh> effectMesh_;
    RenderTarget scene_;
    RenderTarget resolved_;
    RenderTarget output_;
    GLuint emptyVao_ = 0;
    TextureId drawingInto_ = kNoTexture;

    // Rebuilt every frame; kept to reuse their storage.
    std::vector<DrawItem> opaque_;
    std::vector<DrawItem> transparent_;
    std::vector<DrawItem> casters_;
    std::unordered_map<MaterialKey, const Material*> staticMaterials_;
};

} // namespace platform::gfx::gl
