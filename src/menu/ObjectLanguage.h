#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

// Shows the one of several language-specific scene objects that matches the display language.
class ObjectLanguage : public platform::Component {
public:
    // By language id; empty entries are skipped.
    std::vector<platform::Ref<platform::GameObject>> objects;

    // Entry i is active exactly when i is the current language id.
    void onUpdate() override;

    static void describe(platform::Describer<ObjectLanguage>& d);
};
