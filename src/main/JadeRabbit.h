#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace platform {
class Animator;
} // namespace platform

namespace Tessaro::main {

class MainLine;

// Drives the rabbit skin's animations from the line's state: ready before the run (and
// after a revival), run on the ground, jump in the air. A state is played only when it
// changes, so before the first start tap the controller's own default state shows.
class JadeRabbit : public platform::Component {
public:
    platform::Ref<MainLine> parent;
    platform::Ref<platform::Animator> rabbitAnimator;

    void onUpdate() override;

    static void describe(platform::Describer<JadeRabbit>& d);

private:
    int nowControl = 0;
    int lastControl = 0;
};

} // namespace Tessaro::main
