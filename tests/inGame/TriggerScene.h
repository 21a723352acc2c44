#pragma once

#include <functional>
#include <string>

#include "RevivalScene.h"
#include "platform/physics/SphereCollider.h"

namespace Tessaro::inGame::testing_support {

using Collections::testing_support::RevivalScene;
using main::testing_support::press;

// The revival level (the line running along +x) with helpers that place trigger volumes on
// the path and replay the line from its revival target.
class TriggerScene : public RevivalScene {
protected:
    void SetUp() override {
        RevivalScene::SetUp();
        makeLevel();
    }

    // A trigger volume on the path at X carrying a T; CONFIGURE fills its level data before
    // its creation call.
    template <class T>
    T& trigger(float x, const std::function<void(T&)>& configure = {}) {
        platform::GameObject& object = world.createObject("Trigger");
        object.setActive(false);
        object.transform().setPosition({x, 0.5f, 0});
        addTrigger(object);
        T& component = object.addComponent<T>();
        if (configure) {
            configure(component);
        }
        object.setActive(true);
        return component;
    }

    // Reports VOLUME entered by the line, or by another body, as the physics does.
    void lineEnters(platform::Component& volume) {
        world.sendTriggerEnter(volume.gameObject(), platform::Contact{nullptr, lineObject, ""});
    }
    void otherBodyEnters(platform::Component& volume) {
        platform::GameObject& body = world.createObject("Box");
        world.sendTriggerEnter(volume.gameObject(), platform::Contact{nullptr, &body, ""});
    }

    // Crash, continue, wait out the revival and tap: the line runs on from its target.
    void reviveAndRun() {
        crash();
        pressContinue();
        seconds(1.1);
        frame(press());
        frame();
    }
};

} // namespace Tessaro::inGame::testing_support
