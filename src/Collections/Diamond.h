#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

namespace Tessaro::Collections {

// A spinning gem the line collects by passing through it. A collected gem stays in the
// scene with its renderer and sphere collider off, so that a revival can show it again.
class Diamond : public platform::Component {
public:
    platform::TemplateRef GetEffect;

    void onUpdate() override;
    void onTriggerEnter(const platform::Contact& other) override;

    // Renderer (if any) and sphere collider on or off.
    void setCollectable(bool collectable);

    static void describe(platform::Describer<Diamond>& d);
};

} // namespace Tessaro::Collections
