#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

// The delete-all button: every saved key and both remembered passwords go; the quality level
// is left at 2. Screens already built keep what they show until built again.
class DeleteData : public platform::Component {
public:
    void Delete();

    static void describe(platform::Describer<DeleteData>& d);
};
