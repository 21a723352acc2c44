#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TempFolder.h"
#include "main/MainLine.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/TrailRenderer.h"

namespace Tessaro::main::testing_support {

constexpr double kFrame = 1.0 / 120.0;
// Long enough for every run in these tests; the percentage tests set positions in it.
constexpr int kMusicSeconds = 12;

inline platform::TemplateRef makeTemplate(const std::string& name, nlohmann::json object) {
    object["name"] = name;
    return std::make_shared<const platform::Template>("templates/" + name + ".json", std::move(object));
}

// A unit segment as levels ship it: tagged, with a body and a box collider.
inline platform::TemplateRef segmentTemplate() {
    return makeTemplate("Tail", {{"tag", "LineTail"},
                                 {"components",
                                  {{{"type", "Rigidbody"}, {"fields", {{"isKinematic", true}}}},
                                   {{"type", "BoxCollider"}}}}});
}

// The frame the pointer goes down in, as the window reports it; the engine counts the
// pointer held for that frame.
inline platform::InputFrame press() {
    platform::InputFrame frame;
    frame.pointerPressed = true;
    return frame;
}

// A tap that goes down and up within one frame: a touchpad tap, a fast click.
inline platform::InputFrame quickTap() {
    platform::InputFrame frame;
    frame.pointerPressed = true;
    frame.pointerReleased = true;
    return frame;
}

inline platform::InputFrame hold() {
    platform::InputFrame frame;
    frame.pointerHeld = true;
    return frame;
}

inline platform::InputFrame key(platform::Key pressed) {
    platform::InputFrame frame;
    frame.pressKey(pressed);
    return frame;
}

// A headless level: a floor, the line resting on it with two skins, its music and its trail
// holder (child 2, trail on its child 1), a start page, a camera and the two screens.
// The preference store lives in a fresh folder per test; log lines are collected.
class LineScene : public testing::Test {
protected:
    corvalis_test::TempFolder folder{"corvalis-line"};
    corvalis_test::LogCapture log;
    platform::World world;

    platform::GameObject* lineObject = nullptr;
    MainLine* line = nullptr;
    platform::AudioSource* music = nullptr;
    platform::TrailRenderer* trail = nullptr;
    platform::GameObject* skins[2] = {nullptr, nullptr};
    platform::GameObject* startPage = nullptr;
    platform::Camera* camera = nullptr;

    void SetUp() override {
        platform::Preferences::install(std::make_unique<platform::PreferenceStore>(folder.path()));
    }

    void TearDown() override { platform::Preferences::install(nullptr); }

    // A log line written exactly so.
    bool logged(const std::string& text) const {
        return std::find(log.lines().begin(), log.lines().end(), text) != log.lines().end();
    }

    platform::PreferenceStore& prefs() { return platform::Preferences::store(); }

    platform::GameObject& box(const std::string& name, platform::Vec3 position, platform::Vec3 scale,
                              const std::string& tag = "Untagged") {
        platform::GameObject& object = world.createObject(name);
        object.setTag(tag);
        object.transform().setPosition(position);
        object.transform().setLocalScale(scale);
        object.addComponent<platform::BoxCollider>();
        return object;
    }

    // Floor from x = -5 to x = EDGE, its top at y = 0.
    void floorUpTo(float edge) {
        const float length = edge + 5;
        box("Floor", {edge - length / 2, -0.5f, 0}, {length, 1, 10});
    }

    // Level data first, then CONFIGURE, then the line's creation.
    void makeLine(const std::function<void(MainLine&)>& configure = {}) {
        platform::GameObject& object = world.createObject("Line");
        object.setActive(false);
        object.transform().setPosition({0, 0.5f, 0});
        object.addComponent<platform::BoxCollider>();
        object.addComponent<platform::Rigidbody>().setFreezeRotation({true, true, true});
        music = &object.addComponent<platform::AudioSource>();
        music->setPlayOnAwake(false);
        std::vector<std::int16_t> silence(static_cast<std::size_t>(kMusicSeconds) * platform::kOutputRate * 2, 0);
        music->setClip({"music/test.wav",
                        platform::AudioClip::fromPcm("test", std::move(silence), 2, platform::kOutputRate)});
        skins[0] = &world.createObject("Skin0", &object);
        skins[1] = &world.createObject("Skin1", &object);
        platform::GameObject& effects = world.createObject("Effects", &object);
        world.createObject("Spark", &effects);
        trail = &world.createObject("Trail", &effects).addComponent<platform::TrailRenderer>();

        platform::GameObject& cameraObject = world.createObject("Main Camera");
        camera = &cameraObject.addComponent<platform::Camera>();
        startPage = &world.createObject("StartPage");

        line = &object.addComponent<MainLine>();
        line->skinSystem.Lines = {skins[0], skins[1]};
        line->skinSystem.Tails = {segmentTemplate(), segmentTemplate()};
        line->skinSystem.DieCubes = {makeTemplate("DieCube0", {}), makeTemplate("DieCube1", {})};
        line->skinSystem.TapEffect = {makeTemplate("Tap", {}), makeTemplate("Tap", {})};
        line->gUIObjects.StartPage = startPage;
        line->gUIObjects.LevelInformation.CompareLevelName = "Level1";
        line->mainObjects.MainCamera = camera;
        line->mainObjects.LandEffect = makeTemplate("Dust", {});
        line->mainObjects.BrokenSound = makeTemplate("Broken", {});
        line->LineMaterial = std::make_shared<platform::Material>("Line");
        line->DiamondMaterial = std::make_shared<platform::Material>("Diamond");
        if (configure) {
            configure(*line);
        }
        lineObject = &object;
        object.setActive(true);
    }

    void frame(const platform::InputFrame& input = {}) { world.step(kFrame, input); }
    void frames(int count, const platform::InputFrame& input = {}) {
        for (int i = 0; i < count; ++i) {
            frame(input);
        }
    }
    void seconds(double duration, const platform::InputFrame& input = {}) {
        frames(static_cast<int>(duration / kFrame + 0.5), input);
    }

    // Lets the line settle on the floor, then taps to begin the run and releases.
    void startRun() {
        frames(5);
        frame(press());
        frame();
    }

    int count(const std::string& name) const {
        int n = 0;
        for (platform::GameObject* root : world.rootObjects()) {
            n += root->name() == name && !root->destroyRequested() ? 1 : 0;
        }
        return n;
    }
    std::size_t segments() const { return world.findObjectsWithTag("LineTail").size(); }
    float lineX() const { return lineObject->transform().position().x; }
    bool headingIs(platform::Vec3 heading) const {
        const platform::Vec3 f = line->mainObjects.Forward;
        return f.x == heading.x && f.y == heading.y && f.z == heading.z;
    }
};

} // namespace Tessaro::main::testing_support
