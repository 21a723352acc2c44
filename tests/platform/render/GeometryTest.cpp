/*
 * Checks the geometry and settings code that needs no graphics context: built-in shapes, frustum
 * culling, merging of static instances, asset paths and quality levels. The shape and merging
 * tests share backFacingTriangles(), which compares each triangle's winding with its vertex
 * normals. The merging test feeds a built-in cube through a lookup function, so it also relies on
 * the shapes being right.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

#include "platform/render/AssetPath.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/gl/BuiltinMeshes.h"
#include "platform/render/gl/Frustum.h"
#include "platform/render/gl/StaticChunks.h"

namespace platform::gfx::gl {
namespace {

// Left-handed front faces: the plain edge cross product points into the mesh, against
// the vertex normals.
int backFacingTriangles(const MeshData& mesh) {
    // Only the sign of the dot product counts, so the three normals are summed without
    // normalising. A triangle without area gives 0 and is not counted as wrong. The index count
    // must be a multiple of three.
    int wrong = 0;
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        const Vertex& a = mesh.vertices[mesh.indices[i]];
        const Vertex& b = mesh.vertices[mesh.indices[i + 1]];
        const Vertex& c = mesh.vertices[mesh.indices[i + 2]];
        const glm::vec3 edgeCross = glm::cross(b.position - a.position, c.position - a.position);
        wrong += glm::dot(edgeCross, a.normal + b.normal + c.normal) > 1e-6f ? 1 : 0;
    }
    return wrong;
}

TEST(BuiltinMeshTest, EveryShapeWindsFrontFacingWithTheDocumentedSize) {
    struct Case {
        const char* name;
        glm::vec3 min, max;
    };
    const Case cases[] = {
        {"cube", glm::vec3(-0.5f), glm::vec3(0.5f)},
        {"sphere", glm::vec3(-0.5f), glm::vec3(0.5f)},
        {"cylinder", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
        {"plane", {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}},
        {"quad", {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        const std::optional<MeshData> mesh = builtinMesh(c.name);
        ASSERT_TRUE(mesh) << c.name;
        // A mesh without indices would have no wrong triangle and would pass the winding check
        // unseen.
        ASSERT_FALSE(mesh->indices.empty()) << c.name;
        EXPECT_EQ(backFacingTriangles(*mesh), 0) << c.name;
        const Aabb box = mesh->bounds();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(box.min[axis], c.min[axis], 1e-4f) << c.name;
            EXPECT_NEAR(box.max[axis], c.max[axis], 1e-4f) << c.name;
        }
    }
    EXPECT_FALSE(builtinMesh("capsule"));
}

TEST(FrustumTest, KeepsWhatIsInViewAndDropsWhatIsBehindOrPastTheFarClip) {
    // At z = 10 the view reaches 10 * tan(30°), about 5.8 units, to each side, so the boxes 20
    // units off are well outside.
    const glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 0.5f, 50.0f);
    const Frustum frustum(projection);  // camera at the origin looking along +z
    const auto box = [](glm::vec3 centre) { return Aabb{centre - 0.5f, centre + 0.5f}; };
    EXPECT_TRUE(frustum.intersects(box({0, 0, 10})));
    EXPECT_TRUE(frustum.intersects(box({0, 0, 50.2f})));  // straddles the far plane
    // The box spans 50.5 to 51.5, wholly past the far clip at 50; the one before it begins at
    // 49.7.
    EXPECT_FALSE(frustum.intersects(box({0, 0, 51})));
    EXPECT_FALSE(frustum.intersects(box({0, 0, -5})));
    EXPECT_FALSE(frustum.intersects(box({20, 0, 10})));
    EXPECT_FALSE(frustum.intersects(box({0, -20, 10})));
}

TEST(StaticChunksTest, MergesByMaterialShadowFlagAndCell) {
    const MeshData cube = *builtinMesh("cube");
    const auto lookup = [&](MeshId id) -> const MeshData* { return id == 1 ? &cube : nullptr; };
    std::vector<StaticInstance> instances;
    for (int i = 0; i < 100; ++i) {  // 100 blocks in a row, 4 cells of 32
        // Block i spans x from i to i + 1, so block 31 ends exactly at the cell edge, 32.
        instances.push_back({1, Mat4::trs({static_cast<float>(i) + 0.5f, 0, 0}, {}, {1, 1, 1}), 7, true});
    }
    instances.push_back({1, Mat4::trs({1, 0, 0}, {}, {1, 1, 1}), 8, true});   // another material
    instances.push_back({1, Mat4::trs({2, 0, 0}, {}, {1, 1, 1}), 7, false});  // casts no shadow
    instances.push_back({2, Mat4::identity(), 7, true});                       // unknown mesh
    const std::vector<StaticChunk> chunks = buildStaticChunks(instances, lookup);
    // Four cells of the row, one chunk for material 8 and one for the block without a shadow. The
    // unknown mesh adds nothing.
    ASSERT_EQ(chunks.size(), 6u);
    std::size_t vertices = 0;
    for (const StaticChunk& chunk : chunks) {
        vertices += chunk.mesh.vertices.size();
        EXPECT_EQ(backFacingTriangles(chunk.mesh), 0);
    }
    // 100 + 1 + 1 cubes: each instance goes whole into one chunk, neither split nor repeated at a
    // cell edge.
    EXPECT_EQ(vertices, 102 * cube.vertices.size());
    const auto firstCell = std::find_if(chunks.begin(), chunks.end(), [](const StaticChunk& chunk) {
        return chunk.material == 7 && chunk.castShadows && chunk.bounds.min.x < 1.0f;
    });
    ASSERT_NE(firstCell, chunks.end());
    EXPECT_NEAR(firstCell->bounds.max.x, 32.0f, 1e-4f);

    // Chunks stop at the vertex cap; a mirrored instance keeps its faces outwards.
    const std::vector<StaticChunk> capped = buildStaticChunks(instances, lookup, 1000.0f, cube.vertices.size() * 10);
    EXPECT_EQ(capped.size(), 12u);
    // A scale of -1 on one axis reverses the winding, so the merge has to turn the triangles back.
    const StaticInstance mirrored{1, Mat4::trs({}, {}, {-1, 1, 1}), 1, true};
    EXPECT_EQ(backFacingTriangles(buildStaticChunks(std::span(&mirrored, 1), lookup)[0].mesh), 0);
}

TEST(AssetPathTest, StaysInsideTheAssetFolder) {
    EXPECT_EQ(resolveAssetPath("/game/assets", "models/road.glb"), "/game/assets/models/road.glb");
    EXPECT_EQ(resolveAssetPath("/game/assets", "./a/b.png"), "/game/assets/a/b.png");
    // The last one never climbs out, but it names the asset folder itself and not something in it.
    for (const char* refused : {"", "/etc/passwd", "../secret.png", "models/../../x.png", "a/.."}) {
        EXPECT_FALSE(resolveAssetPath("/game/assets", refused)) << refused;
    }
}

TEST(QualitySettingsTest, LevelsRiseMonotonicallyAndClamp) {
    // Compares neighbours from 0 and 1 up to 3 and 4. Equal values are allowed, and for the
    // postProcessing flag the check means that once on it stays on at higher levels.
    for (int level = 1; level <= 4; ++level) {
        const QualitySettings lower = qualitySettingsFor(level - 1);
        const QualitySettings higher = qualitySettingsFor(level);
        EXPECT_LE(lower.shadowMapSize, higher.shadowMapSize);
        EXPECT_LE(lower.msaaSamples, higher.msaaSamples);
        EXPECT_LE(lower.particleBudget, higher.particleBudget);
        EXPECT_LE(lower.postProcessing, higher.postProcessing);
    }
    EXPECT_FALSE(qualitySettingsFor(0).shadows);
    EXPECT_FALSE(qualitySettingsFor(0).postProcessing);
    EXPECT_EQ(qualitySettingsFor(-3).particleBudget, qualitySettingsFor(0).particleBudget);
    EXPECT_EQ(qualitySettingsFor(9).msaaSamples, qualitySettingsFor(4).msaaSamples);
}

} // namespace
} // namespace platform::gfx::gl
