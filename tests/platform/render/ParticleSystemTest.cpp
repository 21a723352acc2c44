/*
 * Steps particle systems by hand with chosen time steps and checks how many particles there are,
 * where they go and when they end. Each test starts from quiet() and changes only what it needs.
 * Nothing is emitted until play(), and each update() takes the emitter's transform and may take a
 * budget.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/render/ParticleSystem.h"

namespace platform::gfx {
namespace {

const Mat4 kAtOrigin = Mat4::identity();

// No continuous emission and no cone: particles come only from what a test adds, fly straight at 2
// units a second and live one second.
ParticleEmitterSettings quiet() {
    ParticleEmitterSettings settings;
    settings.emissionRate = 0.0f;
    settings.startLifetime = 1.0f;
    settings.startSpeed = 2.0f;
    settings.coneAngle = 0.0f;
    return settings;
}

TEST(ParticleSystemTest, BurstsAndContinuousEmissionMakeTheirCounts) {
    ParticleEmitterSettings settings = quiet();
    settings.startLifetime = 10.0f;
    settings.bursts = {{0.0f, 5}, {0.5f, 3}};
    settings.emissionRate = 10.0f;
    settings.duration = 1.0f;
    ParticleSystem system(settings);
    system.update(0.1f, kAtOrigin);
    EXPECT_TRUE(system.particles().empty());  // not playing yet
    system.play();
    // Eight steps make exactly one cycle of 1 s. Each step is owed 10 * 0.125 = 1.25 particles, so
    // the fraction must be carried over; dropping it would give 8 and not 10.
    for (int frame = 0; frame < 8; ++frame) {
        system.update(0.125f, kAtOrigin);  // steps exact in binary: no rounding in the counts
    }
    EXPECT_EQ(system.particles().size(), 5u + 3u + 10u);  // one cycle: both bursts and the rate
    system.update(2.0f, kAtOrigin);  // a long step still fires the bursts of both cycles it spans
    // Three cycles of 18 particles in all. The lifetime of 10 s keeps the first ones in the count.
    EXPECT_EQ(system.particles().size(), 3u * 18u);
}

TEST(ParticleSystemTest, ParticlesMoveAgeChangeAndDie) {
    ParticleEmitterSettings settings = quiet();
    settings.bursts = {{0.0f, 4}};
    settings.startColor = {1, 0, 0, 1};
    settings.colorAtEnd = {1, 1, 1, 0};
    settings.startSize = 2.0f;
    settings.sizeAtEnd = 0.5f;
    settings.looping = false;
    settings.duration = 0.5f;
    ParticleSystem system(settings);
    system.play();
    system.update(0.01f, Mat4::trs({0, 0, 0}, Quat::euler(0, 90, 0), {1, 1, 1}));
    ASSERT_EQ(system.particles().size(), 4u);
    // The emitter no longer faces +x, but particles already out keep their course. They have moved
    // 2 * 0.5 = 1 unit, so the short step that made them did not move them as well.
    system.update(0.5f, kAtOrigin);
    const Particle& p = system.particles()[0];
    EXPECT_NEAR(p.position.x, 1.0f, 1e-3f);  // the emitter faced +x: 2 units/s for 0.5 s
    EXPECT_NEAR(p.position.z, 0.0f, 1e-3f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-3f);
    // sizeAtEnd is a factor on startSize: halfway from 1 to 0.5 is 0.75, giving 1.5.
    EXPECT_NEAR(p.size, 2.0f * 0.75f, 1e-3f);
    EXPECT_FALSE(system.isPlaying());  // one cycle, not looping
    EXPECT_TRUE(system.isAlive());
    // Brings the age to about 1.1 s, past the lifetime of 1 s.
    system.update(0.6f, kAtOrigin);
    EXPECT_TRUE(system.particles().empty());
    EXPECT_FALSE(system.isAlive());
}

TEST(ParticleSystemTest, BudgetGravityAndDeterminism) {
    ParticleEmitterSettings settings = quiet();
    settings.bursts = {{0.0f, 100}};
    settings.maxParticles = 60;
    settings.coneAngle = 40.0f;
    settings.gravity = 1.0f;
    ParticleSystem a(settings);
    ParticleSystem b(settings);
    a.play();
    b.play();
    // The smallest limit wins: a burst of 100 meets a maximum of 60 and here a budget of 25.
    a.update(0.02f, kAtOrigin, 25);
    b.update(0.02f, kAtOrigin);
    EXPECT_EQ(a.particles().size(), 25u);  // the quality budget
    EXPECT_EQ(b.particles().size(), 60u);  // the emitter's own maximum
    b.update(0.5f, kAtOrigin);
    // At a launch speed of 2, a pull of only 1 unit/s² could not reach -4 in half a second, so
    // gravity 1 has to stand for a much stronger pull.
    EXPECT_LT(b.particles()[0].velocity.y, -4.0f);
    ParticleSystem c(settings);
    c.play();
    c.update(0.02f, kAtOrigin);
    c.update(0.5f, kAtOrigin);
    // Same settings and same steps must give exactly equal floats, even with directions spread
    // over a cone, so the spread may not depend on other systems running.
    for (std::size_t i = 0; i < b.particles().size(); ++i) {
        EXPECT_EQ(b.particles()[i].position.x, c.particles()[i].position.x);
        EXPECT_EQ(b.particles()[i].velocity.z, c.particles()[i].velocity.z);
    }
}

TEST(ParticleSystemTest, HugeRatesAndBurstsAreBoundedAndFinish) {
    struct Case {
        const char* name;
        float rate;
        std::uint32_t burst;
        std::uint32_t maxParticles;
        std::size_t expected;  // after one step of 0.125 s
    };
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"1e10 a second", 1e10f, 0, 1000, 1000},
        {"infinitely many", kInfinity, 0, 1000, 1000},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0, 1000, 0},
        {"negative", -5.0f, 0, 1000, 0},
        {"1e10 with no maximum", 1e10f, 0, UINT32_MAX, static_cast<std::size_t>(kMaxEmissionRate * 0.125f)},
        {"a burst of 4e9", 0.0f, UINT32_MAX, 1000, 1000},
    };
    for (const Case& c : cases) {
        ParticleEmitterSettings settings = quiet();
        settings.startLifetime = 10.0f;
        settings.emissionRate = c.rate;
        settings.maxParticles = c.maxParticles;
        // The rate cases keep an empty burst list, so their counts come from the rate alone.
        if (c.burst > 0) {
            settings.bursts = {{0.0f, c.burst}};
        }
        ParticleSystem system(settings);
        system.play();
        system.update(0.125f, kAtOrigin);
        EXPECT_EQ(system.particles().size(), c.expected) << c.name;
        system.update(0.125f, kAtOrigin);
        // A second step doubles the count until the maximum stops it: 1,000 stays 1,000, 0 stays
        // 0, and without a maximum the capped rate adds the same number again.
        EXPECT_EQ(system.particles().size(), std::min<std::size_t>(2 * c.expected, c.maxParticles)) << c.name;
    }
}

} // namespace
} // namespace platform::gfx
