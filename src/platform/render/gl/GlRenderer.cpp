/*
 * Draws whole frames with OpenGL, to the window or to an image, and owns the meshes, textures and
 * static geometry they use. Both routes go through drawFrame: texture views first, then the main
 * camera into an offscreen scene target, then resolve, post-processing or a plain copy, and the UI
 * on top. For each view prepareView computes the camera data, fills the shared item lists and
 * draws the shadow map, and drawView then reads those lists, so the two must run as a pair before
 * the next view starts. The lists hold pointers into the frame, which must stay unchanged until
 * drawing ends.
 */
#include "platform/render/gl/GlRenderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/render/AssetPath.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/gl/BuiltinMeshes.h"
#include "platform/render/gl/EffectGeometry.h"
#include "platform/render/gl/GltfLoader.h"
#include "platform/render/gl/Shaders.h"
#include "platform/render/gl/StaticChunks.h"
#include "platform/window/Window.h"

namespace platform::gfx::gl {

namespace {

// Point and spot lights share this limit; drawLit skips those that come later in the frame's list.
constexpr int kMaxPointLights = 8;

glm::vec3 toGlm(const Vec3& v) { return {v.x, v.y, v.z}; }
glm::vec4 toGlm(const Color& c) { return {c.r, c.g, c.b, c.a}; }
// glm's constructor takes w first.
glm::quat toGlm(const Quat& q) { return {q.w, q.x, q.y, q.z}; }
// make_mat4 reads sixteen floats column by column, so the source matrix has to be stored that way.
glm::mat4 toGlm(const Mat4& m) { return glm::make_mat4(m.m.data()); }

// Index, float count and byte offset for each EffectVertex field; a change to that struct needs a
// matching change here.
constexpr DynamicMesh::Attribute kEffectAttributes[] = {
    {0, 3, offsetof(EffectVertex, position)},
    {1, 2, offsetof(EffectVertex, uv)},
    {2, 4, offsetof(EffectVertex, color)},
};

// Stands in for static chunks whose material key has no binding in the frame. Draw items keep its
// address, so it has to outlive them.
const Material kDefaultMaterial{};

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test comes first because the subtraction would wrap round for a text shorter than
    // the suffix. The comparison is case-sensitive.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

// What one camera view needs while it is drawn. prepareView fills it, and the drawing steps only
// read it.
struct GlRenderer::FrameView {
    glm::mat4 view{1.0f};
    glm::mat4 viewProjection{1.0f};
    glm::vec3 cameraPosition{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    // Frustum has no default constructor; prepareView replaces this identity one.
    Frustum frustum{glm::mat4(1.0f)};
    QualitySettings quality;
    // Points into the frame's light list, so the view must not outlive the frame.
    const Light* sun = nullptr;  // the first directional light
    int shadowMode = 0;          // 0 none, 1 hard, 2 soft
    ShadowProjection shadow;
};

GlRenderer::GlRenderer(Window& window, const RendererOptions& options) : window_(window), options_(options) {}

// Makes the context current before asking for its kind and version, since those queries need one.
// Versions are ten times the major number plus the minor, so 33 means 3.3. On failure `error` is
// filled and the result is null.
std::unique_ptr<GlRenderer> GlRenderer::create(Window& window, const RendererOptions& options, std::string& error) {
    window.makeContextCurrent();
    std::unique_ptr<GlRenderer> renderer(new GlRenderer(window, options));
    renderer->dialect_ = epoxy_is_desktop_gl() ? ShaderDialect::Gl33 : ShaderDialect::Gles30;
    if (epoxy_gl_version() < (renderer->dialect_ == ShaderDialect::Gl33 ? 33 : 30)) {
        error = "OpenGL " + std::to_string(epoxy_gl_version()) + " is too old";
        return nullptr;
    }
    if (!renderer->buildPrograms(error)) {
        return nullptr;
    }
    // drawFrame caps the quality level's sample count with this.
    glGetIntegerv(GL_MAX_SAMPLES, &renderer->maxSamples_);
    return renderer;
}

GlRenderer::~GlRenderer() {
    // The body runs before the members are destroyed, so the context is also current when they
    // release their GL objects.
    window_.makeContextCurrent();
    glDeleteVertexArrays(1, &emptyVao_);
}

bool GlRenderer::buildPrograms(std::string& error) {
    // Comes first because the UI renderer is handed a reference to this store.
    textures_ = std::make_unique<TextureStore>();
    lit_ = ShaderProgram(dialect_, shaders::kLit.vertex, shaders::kLit.fragment);
    depth_ = ShaderProgram(dialect_, shaders::kDepth.vertex, shaders::kDepth.fragment);
    sky_ = ShaderProgram(dialect_, shaders::kSky.vertex, shaders::kSky.fragment);
    picture_ = ShaderProgram(dialect_, shaders::kPicture.vertex, shaders::kPicture.fragment);
    effect_ = ShaderProgram(dialect_, shaders::kEffect.vertex, shaders::kEffect.fragment);
    ui_ = std::make_unique<UiRenderer>(dialect_, *textures_);
    post_ = std::make_unique<PostProcessor>(dialect_);
    // Reports the first program in this list that failed; the UI and post-processing programs are
    // looked at only when all of these are valid.
    for (const ShaderProgram* program : {&lit_, &depth_, &sky_, &picture_, &effect_}) {
        if (!program->valid()) {
            error = program->error();
            return false;
        }
    }
    if (!ui_->valid() || !post_->valid()) {
        error = ui_->valid() ? post_->error() : ui_->error();
        return false;
    }
    shadowMap_ = std::make_unique<ShadowMap>();
    effectMesh_ = std::make_unique<DynamicMesh>(sizeof(EffectVertex), kEffectAttributes);
    // A core profile refuses to draw without a bound vertex array, even when no vertex data is
    // read. The sky and the pictures bind this one for their single triangle.
    glGenVertexArrays(1, &emptyVao_);
    return true;
}

// Stores a mesh under its name. Ids are the index plus one, so the first mesh has id 1 and sits at
// meshes_[0]; every lookup subtracts one again.
MeshId GlRenderer::addMesh(const std::string& name, MeshData data) {
    MeshRecord record;
    record.bounds = data.bounds();
    // The bounds and the upload read `data`, so both come before the move. The CPU copy stays
    // because addStaticGeometry builds its chunks from it.
    record.gpu = std::make_unique<GpuMesh>(data);
    record.data = std::move(data);
    meshes_.push_back(std::move(record));
    const auto id = static_cast<MeshId>(meshes_.size());
    meshIds_.emplace(name, id);
    return id;
}

// Returns the stored id when the name was loaded before. Failures are not stored, so asking again
// for a bad name tries and logs again.
MeshId GlRenderer::loadMesh(std::string_view name) {
    const std::string key(name);
    if (const auto it = meshIds_.find(key); it != meshIds_.end()) {
        return it->second;
    }
    window_.makeContextCurrent();
    // Built-in names are tried before any path, so an asset file called exactly "cube" cannot be
    // reached.
    if (std::optional<MeshData> builtin = builtinMesh(name)) {
        return addMesh(key, std::move(*builtin));
    }
    const std::optional<std::string> path = resolveAssetPath(options_.assetDirectory, name);
    if (!path) {
        logLine("render: mesh name outside the asset folder refused: " + key);
        return kNoMesh;
    }
    if (!endsWith(key, ".gltf") && !endsWith(key, ".glb")) {
        logLine("render: unknown mesh " + key + " (built-in names, .gltf or .glb)");
        return kNoMesh;
    }
    std::string error;
    std::optional<MeshData> model = loadGltfMesh(*path, error);
    if (!model) {
        logLine("render: cannot load mesh " + key + ": " + error);
        return kNoMesh;
    }
    return addMesh(key, std::move(*model));
}

// The name is resolved against the asset folder first, so a refused one returns before any GL
// work.
TextureId GlRenderer::loadTexture(std::string_view name) {
    const std::optional<std::string> path = resolveAssetPath(options_.assetDirectory, name);
    if (!path) {
        logLine("render: texture name outside the asset folder refused: " + std::string(name));
        return kNoTexture;
    }
    window_.makeContextCurrent();
    return textures_->loadFile(std::string(name), *path);
}

// GL calls act on whichever context is current, so this and the other texture calls select the
// window's before passing the work on.
TextureId GlRenderer::createTexture(int width, int height, std::span<const std::uint8_t> rgba) {
    window_.makeContextCurrent();
    return textures_->create(width, height, rgba);
}

// Resolves all six faces before loading; a single refused one gives up the whole cube map.
TextureId GlRenderer::loadCubemap(const std::array<std::string, 6>& facePaths) {
    std::array<std::string, 6> resolved;
    std::string key = "cube:";
    for (std::size_t i = 0; i < facePaths.size(); ++i) {
        const std::optional<std::string> path = resolveAssetPath(options_.assetDirectory, facePaths[i]);
        if (!path) {
            logLine("render: cube map face outside the asset folder refused: " + facePaths[i]);
            return kNoTexture;
        }
        resolved[i] = *path;
        // The key joins the names in face order, as in "cube:a|b|c|d|e|f|", so the same images in
        // another order count as a different cube map.
        key += facePaths[i] + "|";
    }
    window_.makeContextCurrent();
    return textures_->loadCubemap(key, resolved);
}

TextureId GlRenderer::createCubemap(int size, const std::array<std::span<const std::uint8_t>, 6>& faces) {
    window_.makeContextCurrent();
    return textures_->createCubemap(size, faces);
}

TextureId GlRenderer::createRenderTexture(int width, int height) {
    window_.makeContextCurrent();
    return textures_->createRenderTexture(width, height);
}

bool GlRenderer::writeTexturePixels(TextureId texture, int width, int height, std::span<const std::uint8_t> rgba) {
    window_.makeContextCurrent();
    return textures_->write(texture, width, height, rgba);
}

StaticGroupId GlRenderer::addStaticGeometry(std::span<const StaticInstance> instances) {
    window_.makeContextCurrent();
    // Gives the chunk builder the CPU mesh for an id, or null when the id is out of range. The
    // pointers hold only until another mesh is added to meshes_.
    const auto lookup = [this](MeshId id) -> const MeshData* {
        return id >= 1 && id <= meshes_.size() ? &meshes_[id - 1].data : nullptr;
    };
    std::vector<ChunkRecord> records;
    for (StaticChunk& chunk : buildStaticChunks(instances, lookup)) {
        // Only the chunk's material key is stored; the material itself is looked up in each
        // frame's bindings, so it can change without a rebuild.
        records.push_back({chunk.material, chunk.castShadows, chunk.bounds, std::make_unique<GpuMesh>(chunk.mesh)});
    }
    const StaticGroupId id = nextGroup_++;
    staticGroups_.emplace(id, std::move(records));
    return id;
}

void GlRenderer::removeStaticGeometry(StaticGroupId group) {
    window_.makeContextCurrent();
    // Erasing destroys the group's GPU meshes, which is why the context is made current first.
    staticGroups_.erase(group);
}

// Levels outside 0..4 are clamped, so 7 becomes 4. The new level applies from the next view that
// is prepared.
void GlRenderer::setQualityLevel(int level) { quality_ = std::clamp(level, 0, 4); }

// Goes with each GpuMesh draw. Shadow draws count too, so an object that is visible and casts a
// shadow adds two calls in one view.
void GlRenderer::countDraw(const GpuMesh& mesh) {
    ++stats_.drawCalls;
    stats_.triangles += mesh.triangleCount();
}

void GlRenderer::render(const RenderFrame& frame) {
    window_.makeContextCurrent();
    const PixelSize size = window_.drawableSize();
    // Without any pixels to draw, the frame is skipped and nothing is presented.
    if (size.width <= 0 || size.height <= 0) {
        return;
    }
    drawFrame(frame, 0, size.width, size.height);
    window_.present();
}

// Draws the frame into an offscreen target and reads it back as tightly packed RGBA with the top
// row first.
std::optional<Image> GlRenderer::renderToImage(const RenderFrame& frame, int width, int height) {
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    window_.makeContextCurrent();
    if (!output_.ensure({width, height, GL_RGBA8, false, 0})) {
        logLine("render: cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " offscreen target");
        return std::nullopt;
    }
    drawFrame(frame, output_.framebuffer(), width, height);
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // glReadPixels reads from the bound framebuffer, so the output is bound here rather than
    // relying on what drawFrame left bound.
    glBindFramebuffer(GL_FRAMEBUFFER, output_.framebuffer());
    // Rows must follow each other without padding. At width 3 a row is 12 bytes, and an alignment
    // of 8 would pad it to 16 and write past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> bottomFirst(image.rgba.size());
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        // GL returns the bottom row first, so the rows are copied in reverse: with height 3, image
        // row 0 comes from row 2.
        std::memcpy(image.rgba.data() + row * static_cast<std::size_t>(y),
                    bottomFirst.data() + row * static_cast<std::size_t>(height - 1 - y), row);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return image;
}

// Rebuilds the shared item lists for one view from the frame's meshes and the static groups. It
// needs the view's frustum, camera position and forward axis to be set already.
void GlRenderer::collectItems(const RenderFrame& frame, const FrameView& view) {
    opaque_.clear();
    transparent_.clear();
    casters_.clear();
    staticMaterials_.clear();
    for (const StaticMaterialBinding& binding : frame.staticMaterials) {
        // Keeps a pointer into the frame, not a copy. When a key is bound twice, the later binding
        // wins.
        staticMaterials_[binding.key] = &binding.material;
    }
    const auto place = [&](DrawItem item) {
        // Casters are recorded before the camera test because an object outside the view can still
        // throw its shadow into it.
        if (item.castShadows) {
            casters_.push_back(item);
        }
        if (!view.frustum.intersects(item.bounds)) {
            ++stats_.culledObjects;
            return;
        }
        // Distance of the box centre along the view direction, not from the camera point; the sort
        // below uses it.
        item.depth = glm::dot(item.bounds.center() - view.cameraPosition, view.forward);
        (item.material->transparent ? transparent_ : opaque_).push_back(item);
    };
    for (const MeshDraw& draw : frame.meshes) {
        // Ids that match no stored mesh are skipped.
        if (draw.mesh < 1 || draw.mesh > meshes_.size()) {
            continue;
        }
        const MeshRecord& mesh = meshes_[draw.mesh - 1];
        const glm::mat4 model = toGlm(draw.world);
        place({mesh.gpu.get(), model, &draw.material, mesh.bounds.transformed(model), draw.castShadows, 0.0f});
    }
    for (const auto& [id, chunks] : staticGroups_) {
        for (const ChunkRecord& chunk : chunks) {
            const auto it = staticMaterials_.find(chunk.material);
            const Material* material = it != staticMaterials_.end() ? it->second : &kDefaultMaterial;
            // Chunk geometry is already in world space, so the model matrix is the identity and
            // the stored bounds are used as they are.
            place({chunk.gpu.get(), glm::mat4(1.0f), material, chunk.bounds, chunk.castShadows, 0.0f});
        }
    }
    // Blending needs the far items first: depths 2, 9 and 5 are drawn as 9, 5, 2. Items at equal
    // depth have no fixed order.
    std::sort(transparent_.begin(), transparent_.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
}

// Draws the depth of the casters as seen from the sun. It has its own frustum test because the
// casters were not culled against the camera.
void GlRenderer::shadowPass(const FrameView& view) {
    const Frustum lightFrustum(view.shadow.viewProjection);
    shadowMap_->begin(view.quality.shadowMapSize);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // A slope-scaled offset keeps lit surfaces from shadowing themselves.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The first number scales with the triangle's slope and the second adds a constant; positive
    // values push the stored depth away from the light.
    glPolygonOffset(2.0f, 4.0f);
    depth_.use();
    depth_.set("uLightViewProjection", view.shadow.viewProjection);
    for (const DrawItem& item : casters_) {
        // Transparent objects cast no shadow, even when their draw asks for one.
        if (item.material->transparent || !lightFrustum.intersects(item.bounds)) {
            continue;
        }
        depth_.set("uModel", item.model);
        item.mesh->draw();
        countDraw(*item.mesh);
    }
    // Left on, the offset would also shift the depths of the normal scene.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Fills the background with one triangle. Depth testing and writing are off, so anything drawn
// later covers it whatever its distance.
void GlRenderer::drawSky(const RenderFrame& frame, const FrameView& view) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    sky_.use();
    sky_.set("uInverseViewProjection", glm::inverse(view.viewProjection));
    // Without a valid cube map the flag is 0; the gradient colours are uploaded either way.
    const bool cube = textures_->isCubemap(frame.skyBox.cubemap);
    sky_.set("uUseCubemap", cube ? 1 : 0);
    sky_.set("uCubemap", 2);
    // Unit 2 keeps the cube map apart from the material texture on unit 0 and the shadow map on
    // unit 1.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_CUBE_MAP, textures_->cubemap(frame.skyBox.cubemap));
    // Later steps bind their textures without choosing a unit, so unit 0 has to be active again.
    glActiveTexture(GL_TEXTURE0);
    sky_.set("uTint", toGlm(frame.skyBox.tint));
    sky_.set("uTop", toGlm(frame.skyBox.top));
    sky_.set("uHorizon", toGlm(frame.skyBox.horizon));
    sky_.set("uBottom", toGlm(frame.skyBox.bottom));
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    ++stats_.triangles;
}

// Shared by the lit and effect programs so that fog and camera agree between them. Both callers
// put their program in use first.
void GlRenderer::setFrameUniforms(ShaderProgram& program, const RenderFrame& frame, const FrameView& view) {
    program.set("uCameraPos", view.cameraPosition);
    // Disabled fog is sent as -1; otherwise the enum's integer value goes to the shader, so its
    // order matters.
    program.set("uFogMode", frame.fog.enabled ? static_cast<int>(frame.fog.mode) : -1);
    program.set("uFogColor", toGlm(frame.fog.color));
    program.set("uFogParams", glm::vec3(frame.fog.start, frame.fog.end, frame.fog.density));
    program.set("uViewProjection", view.viewProjection);
}

// Uploads the lighting once, then draws the opaque items followed by the transparent ones, which
// must blend over a finished opaque scene.
void GlRenderer::drawLit(const RenderFrame& frame, const FrameView& view) {
    lit_.use();
    setFrameUniforms(lit_, frame, view);
    lit_.set("uTexture", 0);
    lit_.set("uShadowMap", 1);
    lit_.set("uAmbient", glm::vec3(toGlm(frame.ambient)));
    lit_.set("uHasSun", view.sun != nullptr ? 1 : 0);
    if (view.sun != nullptr) {
        // Lights shine along the +z axis of their rotation.
        lit_.set("uSunDirection", glm::normalize(toGlm(view.sun->rotation) * glm::vec3(0.0f, 0.0f, 1.0f)));
        lit_.set("uSunColor", glm::vec3(toGlm(view.sun->color)) * view.sun->intensity);
    }
    lit_.set("uShadowMode", view.shadowMode);
    lit_.set("uShadowStrength", view.sun != nullptr ? std::clamp(view.sun->shadowStrength, 0.0f, 1.0f) : 0.0f);
    lit_.set("uShadowTexel", view.shadow.texelUv);
    lit_.set("uShadowBias", view.shadow.depthBias);
    // Soft shadows sample two texels out, so they need to start further off the surface.
    lit_.set("uShadowNormalOffset", view.shadow.texelWorld * (view.shadowMode == 2 ? 2.5f : 1.5f));
    lit_.set("uLightViewProjection", view.shadow.viewProjection);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap_->texture());
    glActiveTexture(GL_TEXTURE0);

    glm::vec4 positions[kMaxPointLights];
    glm::vec4 colors[kMaxPointLights];
    glm::vec4 directions[kMaxPointLights];
    int count = 0;
    for (const Light& light : frame.lights) {
        // Directional lights do not belong in this list: the first one is the sun, and further
        // ones add no light.
        if (light.kind == LightKind::Directional || count == kMaxPointLights) {
            continue;
        }
        const bool spot = light.kind == LightKind::Spot;
        // The lower bound keeps a zero or negative range from reaching the shader.
        positions[count] = glm::vec4(toGlm(light.position), std::max(light.range, 1e-3f));
        // The fourth component tells the shader the kind: 1 for a spot, 0 for a point light.
        colors[count] = glm::vec4(glm::vec3(toGlm(light.color)) * light.intensity, spot ? 1.0f : 0.0f);
        // The angle is that of the full cone, so 60 degrees becomes a half angle of 30 and a
        // cosine of about 0.866.
        const float halfAngle = glm::radians(std::clamp(light.spotAngle, 1.0f, 179.0f) * 0.5f);
        directions[count] = glm::vec4(glm::normalize(toGlm(light.rotation) * glm::vec3(0.0f, 0.0f, 1.0f)), std::cos(halfAngle));
        ++count;
    }
    lit_.set("uLightCount", count);
    if (count > 0) {
        lit_.setArray("uLightPositionRange", positions, count);
        lit_.setArray("uLightColorKind", colors, count);
        lit_.setArray("uLightDirectionCos", directions, count);
    }

    const auto drawItems = [&](const std::vector<DrawItem>& items, bool transparent) {
        for (const DrawItem& item : items) {
            const Material& m = *item.material;
            lit_.set("uModel", item.model);
            // The inverse transpose keeps normals perpendicular to their surface when the model is
            // scaled unevenly.
            lit_.set("uNormalMatrix", glm::transpose(glm::inverse(glm::mat3(item.model))));
            // Opaque items ignore the material's alpha.
            lit_.set("uColor", glm::vec4(m.color.r, m.color.g, m.color.b, transparent ? m.color.a : 1.0f));
            lit_.set("uUvTransform", glm::vec4(m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y));
            lit_.set("uEmission", m.emission ? glm::vec3(toGlm(m.emissionColor)) : glm::vec3(0.0f));
            lit_.set("uUnlit", m.unlit ? 1 : 0);
            glBindTexture(GL_TEXTURE_2D, sampled(m.texture));
            item.mesh->draw();
            countDraw(*item.mesh);
        }
    };
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    drawItems(opaque_, false);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 1 *
    // 0.5 = 1, while the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent items are still hidden by opaque ones, but with writes off they do not hide each
    // other.
    glDepthMask(GL_FALSE);
    drawItems(transparent_, true);
}

// Draws trails and then particles over the lit scene, tested against its depth without changing
// it. The meshes are rebuilt for each view because they face that view's camera.
void GlRenderer::drawEffects(const RenderFrame& frame, const FrameView& view) {
    if (frame.trails.empty() && frame.particles.empty()) {
        return;
    }
    effect_.use();
    setFrameUniforms(effect_, frame, view);
    effect_.set("uTexture", 0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // A ribbon can show either side as it twists, so neither may be culled.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    const auto drawMesh = [&](const EffectMesh& mesh) {
        if (mesh.indices.empty()) {
            return;
        }
        effectMesh_->draw(std::as_bytes(std::span(mesh.vertices)), mesh.indices);
        ++stats_.drawCalls;
        stats_.triangles += static_cast<std::uint32_t>(mesh.indices.size() / 3);
    };
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    effect_.set("uRoundSprite", 0);
    for (const Trail& trail : frame.trails) {
        glBindTexture(GL_TEXTURE_2D, sampled(trail.texture));
        drawMesh(buildTrailMesh(trail, view.cameraPosition));
    }
    for (const ParticleSystem* system : frame.particles) {
        if (system == nullptr) {
            continue;
        }
        const ParticleEmitterSettings& settings = system->settings();
        if (settings.additive) {
            // Additive particles only brighten what is behind them, so their order does not
            // matter.
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        } else {
            // Set again for each system, since the one before may have been additive.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        // Untextured particles are soft dots rather than squares.
        effect_.set("uRoundSprite", settings.texture == kNoTexture ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, sampled(settings.texture));
        // The budget applies to each system separately: with a budget of 500, three systems can
        // draw 1500 particles.
        drawMesh(buildParticleMesh(*system, view.right, view.up, view.quality.particleBudget));
    }
}

// Computes the camera data for one view, collects its items and draws its shadow map. The shadow
// pass changes the render target, so callers bind their own framebuffer afterwards.
GlRenderer::FrameView GlRenderer::prepareView(const RenderFrame& frame, const Camera& camera, int width, int height) {
    FrameView view;
    view.quality = qualitySettingsFor(quality_);
    // A quaternion that is not of unit length would distort the axes and the view matrix.
    const glm::quat rotation = glm::normalize(toGlm(camera.rotation));
    view.cameraPosition = toGlm(camera.position);
    view.forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    view.right = rotation * glm::vec3(1.0f, 0.0f, 0.0f);
    view.up = rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    // The view matrix undoes the camera's placement, which is its rotation followed by its
    // translation.
    view.view = glm::inverse(glm::translate(glm::mat4(1.0f), view.cameraPosition) * glm::mat4_cast(rotation));
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float nearClip = std::max(camera.nearClip, 1e-4f);
    // Near stays above zero and far beyond near, so the projection never divides by zero: 0 and 0
    // become 0.0001 and 0.0011.
    const float farClip = std::max(camera.farClip, nearClip + 1e-3f);
    const glm::mat4 projection =
        camera.projection == ProjectionKind::Perspective
            ? glm::perspectiveLH_NO(glm::radians(std::clamp(camera.fieldOfView, 1e-2f, 179.0f)), aspect, nearClip, farClip)
            : glm::orthoLH_NO(-camera.orthographicSize * aspect, camera.orthographicSize * aspect, -camera.orthographicSize,
                              camera.orthographicSize, nearClip, farClip);
    view.viewProjection = projection * view.view;
    view.frustum = Frustum(view.viewProjection);
    for (const Light& light : frame.lights) {
        if (light.kind == LightKind::Directional) {
            view.sun = &light;
            break;
        }
    }

    // Must follow the frustum, which it culls with, and precede the shadow pass, which reads the
    // casters it collects.
    collectItems(frame, view);
    if (view.sun != nullptr && view.sun->shadows != ShadowKind::None && view.quality.shadows) {
        // Soft shadows need both the light and the quality level to ask for them; otherwise the
        // shadow is hard.
        view.shadowMode = view.sun->shadows == ShadowKind::Soft && view.quality.softShadows ? 2 : 1;
        const glm::vec3 direction = toGlm(view.sun->rotation) * glm::vec3(0.0f, 0.0f, 1.0f);
        // Shadows need not reach past the far plane, so the shorter of the two distances is
        // fitted.
        view.shadow = fitShadowProjection(direction, view.cameraPosition, view.forward,
                                          std::min(view.quality.shadowDistance, farClip), view.quality.shadowMapSize);
        shadowPass(view);
    }
    return view;
}

// Reading a texture while drawing into it is undefined in GL, so the current target is replaced by
// no texture. A view that shows its own output therefore does not see itself.
GLuint GlRenderer::sampled(TextureId id) const { return textures_->texture2d(id == drawingInto_ ? kNoTexture : id); }

// Draws one layer of the camera's pictures in list order, each as a single triangle without vertex
// data. drawView calls it twice, behind the scene and in front of it.
void GlRenderer::drawPictures(const Camera& camera, bool nearPlane) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    picture_.use();
    picture_.set("uTexture", 0);
    glBindVertexArray(emptyVao_);
    for (const ViewPicture& picture : camera.pictures) {
        if (picture.nearPlane != nearPlane || picture.opacity <= 0.0f) {
            continue;
        }
        picture_.set("uOpacity", std::min(picture.opacity, 1.0f));
        glBindTexture(GL_TEXTURE_2D, sampled(picture.texture));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        ++stats_.triangles;
    }
}

// Into the bound framebuffer: background, far-plane pictures, the scene, near-plane pictures.
void GlRenderer::drawView(const RenderFrame& frame, const Camera& camera, const FrameView& view) {
    // glClear obeys the depth mask, and earlier steps leave it off; without this the old depths
    // would survive the clear.
    glDepthMask(GL_TRUE);
    // The other clear modes start from black, which the sky then covers in skybox mode.
    const Color& clear = camera.clearMode == ClearMode::SolidColor ? camera.backgroundColor : Color{0, 0, 0, 1};
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (camera.clearMode == ClearMode::Skybox) {
        drawSky(frame, view);
    }
    drawPictures(camera, false);
    drawLit(frame, view);
    drawEffects(frame, view);
    drawPictures(camera, true);
}

void GlRenderer::drawTextureView(const RenderFrame& frame, const TextureView& target) {
    const GLuint framebuffer = textures_->framebuffer(target.target);
    // Framebuffer 0 is the window, so carrying on would draw this view there.
    if (framebuffer == 0) {
        return;
    }
    const auto [width, height] = textures_->size(target.target);
    // Comes before the bind below because the shadow pass draws into the shadow map.
    const FrameView view = prepareView(frame, target.camera, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    // Set only around this drawing, so that sampled() hides the target here and later views can
    // show it.
    drawingInto_ = target.target;
    drawView(frame, target.camera, view);
    drawingInto_ = kNoTexture;
}

// The path shared by window and image output. Texture views come first so that the main camera can
// show this frame's result, and the statistics, reset once, cover them as well.
void GlRenderer::drawFrame(const RenderFrame& frame, GLuint output, int width, int height) {
    stats_ = {};
    for (const TextureView& target : frame.textureViews) {
        drawTextureView(frame, target);
    }
    const Camera& camera = frame.camera;
    const FrameView view = prepareView(frame, camera, width, height);
    const bool post = camera.postProcessing.enabled && view.quality.postProcessing;
    // With 8 samples wanted and a limit of 4, the scene gets 4.
    const int samples = std::min(view.quality.msaaSamples, maxSamples_);
    // Half floats keep colours brighter than 1 until post-processing; without that step 8 bits are
    // enough.
    const GLenum format = post ? GL_RGBA16F : GL_RGBA8;
    if (!scene_.ensure({width, height, format, true, samples})) {
        logLine("render: cannot make the scene target");
        return;
    }
    scene_.bind();
    drawView(frame, camera, view);

    const RenderTarget* source = &scene_;
    // A multisampled target has to be resolved into a plain one before its colours can be read as
    // an ordinary texture.
    if (samples > 0) {
        resolved_.ensure({width, height, format, false, 0});
        scene_.blitTo(resolved_.framebuffer(), width, height);
        source = &resolved_;
    }
    if (post) {
        post_->apply(source->colorTexture(), width, height, camera.postProcessing, output, stats_);
    } else {
        source->blitTo(output, width, height);
    }
    // The UI goes straight to the output after post-processing, so its colours are not altered and
    // it is drawn at output resolution.
    glBindFramebuffer(GL_FRAMEBUFFER, output);
    glViewport(0, 0, width, height);
    ui_->draw(frame.ui, width, height, stats_);
    // The views leave depth writes off, which would also block depth clears, so they are switched
    // on again for the next frame.
    glDepthMask(GL_TRUE);
}

} // namespace platform::gfx::gl

namespace platform::gfx {

// Creates the renderer behind its general interface. A failure is logged whether or not the caller
// passes `error`, which may be null and is left untouched on success.
std::unique_ptr<Renderer> createGlRenderer(Window& window, const RendererOptions& options, std::string* error) {
    std::string reason;
    std::unique_ptr<gl::GlRenderer> renderer = gl::GlRenderer::create(window, options, reason);
    if (!renderer) {
        logLine("render: " + reason);
        if (error != nullptr) {
            *error = reason;
        }
    }
    return renderer;
}

} // namespace platform::gfx
