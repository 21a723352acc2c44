/*
 * Compares the easing function with a table of reference values, one row per easing number, and
 * checks what happens to numbers outside the table. A row's position has to equal its enum value,
 * which is asserted before the row is used. Easing is reached both through the enum and through a
 * plain integer, and the integer form is where out-of-range input can come in.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/core/Log.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenSpec.h"

namespace platform {
namespace {

// One table row. The id repeats the row's own index so that a misplaced row is noticed, and the
// four values follow the order of kPoints in the test below.
struct EaseCase {
    Ease id;
    std::array<float, 4> expected; // at t = 0.2, 0.5, 0.7, 0.95
};

// Reference values of the standard curves (elastic period 0.3, 0.45 in-out; back overshoot
// 1.70158), worked out in double precision apart from the engine's code.
constexpr EaseCase kCases[] = {
        {Ease::Unset, {0.360000f, 0.750000f, 0.910000f, 0.997500f}},
        {Ease::Linear, {0.200000f, 0.500000f, 0.700000f, 0.950000f}},
        {Ease::InSine, {0.048943f, 0.292893f, 0.546010f, 0.921541f}},
        {Ease::OutSine, {0.309017f, 0.707107f, 0.891007f, 0.996917f}},
        {Ease::InOutSine, {0.095492f, 0.500000f, 0.793893f, 0.993844f}},
        {Ease::InQuad, {0.040000f, 0.250000f, 0.490000f, 0.902500f}},
        {Ease::OutQuad, {0.360000f, 0.750000f, 0.910000f, 0.997500f}},
        {Ease::InOutQuad, {0.080000f, 0.500000f, 0.820000f, 0.995000f}},
        {Ease::InCubic, {0.008000f, 0.125000f, 0.343000f, 0.857375f}},
        {Ease::OutCubic, {0.488000f, 0.875000f, 0.973000f, 0.999875f}},
        {Ease::InOutCubic, {0.032000f, 0.500000f, 0.892000f, 0.999500f}},
        {Ease::InQuart, {0.001600f, 0.062500f, 0.240100f, 0.814506f}},
        {Ease::OutQuart, {0.590400f, 0.937500f, 0.991900f, 0.999994f}},
        {Ease::InOutQuart, {0.012800f, 0.500000f, 0.935200f, 0.999950f}},
        {Ease::InQuint, {0.000320f, 0.031250f, 0.168070f, 0.773781f}},
        {Ease::OutQuint, {0.672320f, 0.968750f, 0.997570f, 1.000000f}},
        {Ease::InOutQuint, {0.005120f, 0.500000f, 0.961120f, 0.999995f}},
        {Ease::InExpo, {0.003906f, 0.031250f, 0.125000f, 0.707107f}},
        {Ease::OutExpo, {0.750000f, 0.968750f, 0.992188f, 0.998619f}},
        {Ease::InOutExpo, {0.007812f, 0.500000f, 0.968750f, 0.999023f}},
        {Ease::InCirc, {0.020204f, 0.133975f, 0.285857f, 0.687750f}},
        {Ease::OutCirc, {0.600000f, 0.866025f, 0.953939f, 0.998749f}},
        {Ease::InOutCirc, {0.041742f, 0.500000f, 0.900000f, 0.997494f}},
        {Ease::InElastic, {-0.001953f, -0.015625f, 0.125000f, 0.353553f}},
        {Ease::OutElastic, {1.125000f, 1.015625f, 1.003906f, 0.999309f}},
        {Ease::InOutElastic, {-0.003906f, 0.500000f, 0.976061f, 0.999023f}},
        {Ease::InBack, {-0.046451f, -0.087698f, 0.092868f, 0.780591f}},
        {Ease::OutBack, {0.705802f, 1.087697f, 1.080200f, 1.003916f}},
        {Ease::InOutBack, {-0.092556f, 0.500000f, 1.078833f, 1.011177f}},
        {Ease::InBounce, {0.060000f, 0.234375f, 0.319375f, 0.981094f}},
        {Ease::OutBounce, {0.302500f, 0.765625f, 0.930625f, 0.984531f}},
        {Ease::InOutBounce, {0.113750f, 0.500000f, 0.955000f, 0.994062f}},
        {Ease::Flash, {0.200000f, 0.500000f, 0.700000f, 0.950000f}},
        {Ease::InFlash, {0.040000f, 0.250000f, 0.490000f, 0.902500f}},
        {Ease::OutFlash, {0.360000f, 0.750000f, 0.910000f, 0.997500f}},
        {Ease::InOutFlash, {0.080000f, 0.500000f, 0.820000f, 0.995000f}},
};
// The numbering runs from 0 without gaps, giving 36 rows for a last value of 35. An easing added
// without a row, or a row without an easing, stops the build.
static_assert(std::size(kCases) == kLastEase + 1, "every easing number has a row");

TEST(Ease, MatchesReferenceCurvesAcrossTheWholeNumbering) {
    constexpr float kPoints[] = {0.2f, 0.5f, 0.7f, 0.95f};
    for (std::size_t row = 0; row < std::size(kCases); ++row) {
        const EaseCase& c = kCases[row];
        // A fatal check, because a row out of place would make the failures after it misleading.
        ASSERT_EQ(static_cast<int>(c.id), static_cast<int>(row)) << "table out of order";
        for (std::size_t i = 0; i < 4; ++i) {
            // The table is rounded to six decimals and the engine works in float, hence the small
            // tolerance. For example, OutExpo at 0.2 is 1 - 2^-2 = 0.75.
            EXPECT_NEAR(ease(c.id, kPoints[i]), c.expected[i], 2e-5f) << "ease " << row << " at t=" << kPoints[i];
        }
        // The ends are checked apart from the table because some curve formulas miss them: InExpo
        // as 2^(10(t - 1)) gives about 0.00098 at t = 0, not 0. A tween would then start with a
        // jump or stop short of its end value.
        EXPECT_FLOAT_EQ(ease(c.id, 0.0f), 0.0f) << "ease " << row;
        EXPECT_FLOAT_EQ(ease(c.id, 1.0f), 1.0f) << "ease " << row;
    }
}

TEST(Ease, NumbersOutsideTheRangePlayAsOutQuadAndAreReported) {
    // These are the nearest numbers outside 0 to 35. OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, where
    // Linear would give 0.5.
    EXPECT_FLOAT_EQ(ease(-1, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(ease(36, 0.5f), 0.75f);

    std::string logged;
    // The listener takes a plain function and a pointer, so the lambda captures nothing and the
    // string travels through the pointer. It must be removed before the string goes out of scope.
    Log::setListener([](std::string_view line, void* out) { *static_cast<std::string*>(out) += line; }, &logged);
    // The spec is not played, so the report has to come from withEase itself.
    auto spec = TweenSpec::pause(1.0f).withEase(99);
    Log::setListener(nullptr, nullptr);
    EXPECT_NE(logged.find("99"), std::string::npos) << logged;
}

} // namespace
} // namespace platform
