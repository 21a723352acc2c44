/*
 * Registers Image, supplies the names of its two enums and keeps the fill amount within 0..1. The
 * amount is clamped on reading as well as on setting, because describe binds the private field
 * directly and so bypasses setFillAmount.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/Registration.h"

namespace platform {

namespace {

constexpr std::array<EnumName<ImageDrawType>, 4> kDrawTypes{{
    {"Simple", ImageDrawType::Simple},
    {"Sliced", ImageDrawType::Sliced},
    {"Tiled", ImageDrawType::Tiled},
    {"Filled", ImageDrawType::Filled},
}};
constexpr std::array<EnumName<ImageFillMethod>, 3> kFillMethods{{
    {"Horizontal", ImageFillMethod::Horizontal},
    {"Vertical", ImageFillMethod::Vertical},
    {"Radial360", ImageFillMethod::Radial360},
}};

const RegisterComponent<Image> registration{"Image"};

// NaN (a percentage of nothing) counts as empty rather than slipping past the clamp.
float clampFill(float amount) { return std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f); }

} // namespace

// The unnamed parameter only selects the overload by its enum type; its value is ignored. The span
// views a constant with static storage, so it stays valid after the return.
std::span<const EnumName<ImageDrawType>> enumNames(ImageDrawType) { return kDrawTypes; }
std::span<const EnumName<ImageFillMethod>> enumNames(ImageFillMethod) { return kFillMethods; }

float Image::fillAmount() const { return clampFill(fillAmount_); }

// A value such as 1.5 is stored as 1, and NaN as 0.
void Image::setFillAmount(float amount) { fillAmount_ = clampFill(amount); }

void Image::describe(Describer<Image>& d) {
    d.base<Graphic>()
        .field("sprite", &Image::sprite)
        .field("type", &Image::type)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillClockwise", &Image::fillClockwise)
        .field("fillAmount", &Image::fillAmount_);
}

} // namespace platform
