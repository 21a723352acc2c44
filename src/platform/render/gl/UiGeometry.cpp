/*
 * Turns a UI image into vertices and indices in pixels, with y up. buildImageMesh() scales the
 * rect, then picks one quad, a grid of up to nine, a repeated quad or a partly filled one, all
 * built through addQuad(). An empty mesh means there is nothing to draw. The texture size is a
 * divisor for sliced and tiled images, so it must not be zero there.
 */
#include "platform/render/gl/UiGeometry.h"

#include <algorithm>
#include <cmath>

namespace platform::gfx::gl {

void UiMesh::addQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& c,
                     float l0x, float l0y, float l1x, float l1y) {
    // Taken before the pushes, so the indices point at this quad's own corners when the mesh
    // already holds others. The corners run counter-clockwise from the bottom-left and both
    // triangles share the diagonal.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back({x0, y0, u0, v0, c.r, c.g, c.b, c.a, l0x, l0y});
    vertices.push_back({x1, y0, u1, v0, c.r, c.g, c.b, c.a, l1x, l0y});
    vertices.push_back({x1, y1, u1, v1, c.r, c.g, c.b, c.a, l1x, l1y});
    vertices.push_back({x0, y1, u0, v1, c.r, c.g, c.b, c.a, l0x, l1y});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

namespace {

constexpr float kPi = 3.14159265358979f;

struct Box {
    float x0, y0, x1, y1;
};

// Borders are in texture pixels, ordered left, bottom, right, top. A border of 12 with 2 pixels
// per unit and scale 1.5 becomes 9 screen pixels.
void addSliced(UiMesh& mesh, const UiImage& image, const Box& px, float scale, std::array<int, 2> size) {
    const float ppu = std::max(image.pixelsPerUnit, 1e-4f);
    float left = image.border[0] / ppu * scale;
    float bottom = image.border[1] / ppu * scale;
    float right = image.border[2] / ppu * scale;
    float top = image.border[3] / ppu * scale;
    // Borders wider than the rect shrink together so the middle never turns inside out.
    const float width = px.x1 - px.x0;
    const float height = px.y1 - px.y0;
    if (left + right > width && left + right > 0.0f) {
        // Borders of 30 and 10 in a width of 20 give k = 0.5, so they become 15 and 5 and the
        // middle column has no width left.
        const float k = width / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > height && bottom + top > 0.0f) {
        const float k = height / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const UiRect& uv = image.uv;
    const float xs[4] = {px.x0, px.x0 + left, px.x1 - right, px.x1};
    const float ys[4] = {px.y0, px.y0 + bottom, px.y1 - top, px.y1};
    // Texture cuts use the borders before shrinking, so a squeezed corner still shows its whole
    // picture. With a full uv rect, a border of 12 on a 48-pixel texture cuts at 0.25.
    const float us[4] = {uv.x, uv.x + image.border[0] / static_cast<float>(size[0]) * uv.width,
                         uv.x + uv.width - image.border[2] / static_cast<float>(size[0]) * uv.width, uv.x + uv.width};
    const float vs[4] = {uv.y, uv.y + image.border[1] / static_cast<float>(size[1]) * uv.height,
                         uv.y + uv.height - image.border[3] / static_cast<float>(size[1]) * uv.height, uv.y + uv.height};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Skips cells without area, such as the sides of an image with no border.
            if (xs[column + 1] > xs[column] && ys[row + 1] > ys[row]) {
                mesh.addQuad(xs[column], ys[row], xs[column + 1], ys[row + 1], us[column], vs[row], us[column + 1],
                             vs[row + 1], image.color);
            }
        }
    }
}

// Horizontal and vertical fills cut the quad and its uv by the same share, so the picture is
// cropped and not squeezed. The l values keep each corner's position within the full rect.
void addFilled(UiMesh& mesh, const UiImage& image, const Box& px) {
    const float amount = std::clamp(image.fillAmount, 0.0f, 1.0f);
    if (amount <= 0.0f) {
        return;
    }
    const UiRect& uv = image.uv;
    float x0 = px.x0, x1 = px.x1, y0 = px.y0, y1 = px.y1;
    float u0 = uv.x, u1 = uv.x + uv.width, v0 = uv.y, v1 = uv.y + uv.height;
    float l0x = 0.0f, l1x = 1.0f, l0y = 0.0f, l1y = 1.0f;
    const bool fromFarEnd = image.fillOrigin == 1;
    switch (image.fillMethod) {
    case FillMethod::Horizontal:
        // For x from 100 to 300 and amount 0.25, the far end gives 250 to 300 with l0x 0.75; the
        // near end gives 100 to 150 with l1x 0.25.
        if (fromFarEnd) {
            x0 = x1 - (x1 - x0) * amount;
            u0 = u1 - (u1 - u0) * amount;
            l0x = 1.0f - amount;
        } else {
            x1 = x0 + (x1 - x0) * amount;
            u1 = u0 + (u1 - u0) * amount;
            l1x = amount;
        }
        break;
    case FillMethod::Vertical:
        if (fromFarEnd) {
            y0 = y1 - (y1 - y0) * amount;
            v0 = v1 - (v1 - v0) * amount;
            l0y = 1.0f - amount;
        } else {
            y1 = y0 + (y1 - y0) * amount;
            v1 = v0 + (v1 - v0) * amount;
            l1y = amount;
        }
        break;
    case FillMethod::Radial360: {
        static constexpr float kStart[4] = {-kPi / 2.0f, 0.0f, kPi / 2.0f, kPi};
        // A radial fill keeps the full quad and records amount, start angle and direction on the
        // mesh. There is one such record per mesh, so differently filled images can't share one.
        // The clamp keeps a stray origin inside the table.
        mesh.radial = {true, amount, kStart[std::clamp(image.fillOrigin, 0, 3)], image.fillClockwise ? -1.0f : 1.0f};
        break;
    }
    }
    mesh.addQuad(x0, y0, x1, y1, u0, v0, u1, v1, image.color, l0x, l0y, l1x, l1y);
}

} // namespace

UiMesh buildImageMesh(const UiImage& image, float scale, std::array<int, 2> size) {
    UiMesh mesh;
    const Box px{image.rect.x * scale, image.rect.y * scale, (image.rect.x + image.rect.width) * scale,
                 (image.rect.y + image.rect.height) * scale};
    // A rect with zero or negative size stops here, so the helpers can rely on a positive width
    // and height.
    if (px.x1 <= px.x0 || px.y1 <= px.y0) {
        return mesh;
    }
    const UiRect& uv = image.uv;
    switch (image.type) {
    case ImageType::Simple:
        mesh.addQuad(px.x0, px.y0, px.x1, px.y1, uv.x, uv.y, uv.x + uv.width, uv.y + uv.height, image.color);
        break;
    case ImageType::Sliced:
        addSliced(mesh, image, px, scale, size);
        break;
    case ImageType::Tiled: {
        // Repeats at the texture's own size (wrapping textures), starting at the bottom-left.
        const float ppu = std::max(image.pixelsPerUnit, 1e-4f);
        // The scale cancels out here: a rect 100 units wide at 2 pixels per unit covers 200
        // texture pixels, so a 50-pixel texture repeats 4 times at any scale.
        const float repeatsX = image.rect.width * ppu / static_cast<float>(size[0]);
        const float repeatsY = image.rect.height * ppu / static_cast<float>(size[1]);
        mesh.addQuad(px.x0, px.y0, px.x1, px.y1, uv.x, uv.y, uv.x + uv.width * repeatsX, uv.y + uv.height * repeatsY,
                     image.color);
        break;
    }
    case ImageType::Filled:
        addFilled(mesh, image, px);
        break;
    }
    return mesh;
}

} // namespace platform::gfx::gl
