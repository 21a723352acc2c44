#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

// A picture the renderer uploads, shared by everything that shows it. Two kinds:
//   decoded  RGBA8 pixels, top row first (PNG files under assets/textures/, or made in code);
//   render target  a size only: something draws into it on the GPU (video, offscreen views).
// Level data names textures by asset path; PNG files decode through stb_image and render
// targets are JSON files {"renderTarget": {"width": W, "height": H}}.
// Always held by shared pointers (the factories make no other), so code handed a plain
// reference can still keep or key it (shared_from_this).
class Texture : public std::enable_shared_from_this<Texture> {
public:
    static constexpr int kMaxSize = 8192;

    // Null when the size is not within 1..kMaxSize or RGBA does not hold width*height*4 bytes.
    static std::shared_ptr<const Texture> fromPixels(std::string name, int width, int height,
                                                     std::vector<std::uint8_t> rgba);
    static std::shared_ptr<const Texture> renderTarget(std::string name, int width, int height);

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool isRenderTarget() const { return renderTarget_; }
    // Empty for render targets.
    std::span<const std::uint8_t> pixels() const { return pixels_; }

private:
    Texture(std::string name, int width, int height, std::vector<std::uint8_t> pixels, bool renderTarget)
        : name_(std::move(name)), width_(width), height_(height), pixels_(std::move(pixels)),
          renderTarget_(renderTarget) {}

    std::string name_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
    bool renderTarget_ = false;
};

// Decodes a PNG file; null with the reason in ERROR when it cannot.
std::shared_ptr<const Texture> loadPngTexture(const std::filesystem::path& file, std::string& error);
// The asset loader: PNG by extension ".png", render target descriptions by ".json".
std::shared_ptr<const Texture> loadTextureAsset(const std::filesystem::path& file, std::string& error);

} // namespace platform
