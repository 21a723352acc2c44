#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace Tessaro::main {

class Ending;

// A trigger volume ahead of the ending: the line entering it opens the ending's gate.
class EndingOpenTrigger : public platform::Component {
public:
    platform::Ref<Ending> ending;

    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<EndingOpenTrigger>& d);
};

} // namespace Tessaro::main
