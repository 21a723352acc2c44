#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

namespace Tessaro::Collections {

// A seasonal collectible. Touched once, it is counted for good in the preference store and
// never shows again in any later run, won or not.
class Mooncake : public platform::Component {
public:
    // Unique across all levels; names its key "mooncake_got" + ID.
    int ID = 0;
    platform::TemplateRef effect;
    // Touched in this scene.
    bool got = false;

    void onStart() override;
    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<Mooncake>& d);
};

} // namespace Tessaro::Collections
