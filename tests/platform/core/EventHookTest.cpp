/*
 * Checks that an EventHook calls its persistent listeners, which are methods found by name on a
 * component, before the functions added at run time, and that it copes with a target that has been
 * destroyed. The component notes its calls in a list that the test compares.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/EventHook.h"
#include "platform/core/World.h"

namespace {

class Listener : public platform::Component {
public:
    std::vector<std::string> calls;
    void Ping() { calls.push_back("ping"); }
    void Count(int n) { calls.push_back("count " + std::to_string(n)); }
    void Show(platform::GameObject* object) { calls.push_back("show " + (object ? object->name() : "none")); }
    // The names given here are what findMethod() looks up when a persistent listener is built.
    static void describe(platform::Describer<Listener>& d) {
        d.method("Ping", &Listener::Ping).method("Count", &Listener::Count).method("Show", &Listener::Show);
    }
};

// A namespace-scope object, so the type is registered before a test runs.
const platform::RegisterComponent<Listener> registration{"HookListener"};

TEST(EventHookTest, InvokeRunsPersistentListenersThenRuntimeOnes) {
    platform::World world;
    auto& target = world.createObject("target");
    auto& listener = target.addComponent<Listener>();
    auto& other = world.createObject("other");
    const auto& type = platform::componentTypeOf<Listener>();

    platform::EventHook hook;
    // The argument is stored with the listener: invoke() takes none, yet Count receives 7.
    hook.addPersistentListener({platform::Ref<platform::GameObject>(&target), &type, type.findMethod("Count"), 7});
    hook.addPersistentListener(
        {platform::Ref<platform::GameObject>(&target), &type, type.findMethod("Show"), other.ref()});
    auto id = hook.addListener([&] { listener.calls.push_back("runtime"); });
    hook.invoke();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"count 7", "show other", "runtime"}));

    // Cleared while the component still exists; after the destruction and the step this reference
    // must not be used.
    listener.calls.clear();
    hook.removeListener(id);
    world.destroy(target);
    world.step(1.0 / 120.0);
    hook.invoke(); // the target is gone: nothing to call, nothing crashes
    EXPECT_EQ(hook.runtimeListenerCount(), 0u);
}

} // namespace
