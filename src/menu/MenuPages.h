#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

// The pages of a front scene (home, settings, achievements...): one shown at a time.
class MenuPages : public platform::Component {
public:
    std::vector<platform::Ref<platform::GameObject>> pages;

    // Bound to the buttons that turn the page: page INDEX alone is shown; an index outside
    // the list shows the first.
    void Show(int index);

    static void describe(platform::Describer<MenuPages>& d);
};
