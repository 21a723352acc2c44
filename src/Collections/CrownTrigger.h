#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"

namespace Tessaro::Collections {

class Crown;

// The crown's trigger volume: follows the crown without spinning with it, and hands the
// line's entry to it.
class CrownTrigger : public platform::Component {
public:
    platform::Ref<Crown> TargetCrown;

    void onUpdate() override;
    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<CrownTrigger>& d);
};

} // namespace Tessaro::Collections
