#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

// A link button: opens URL in the system's web browser.
class Open_url : public platform::Component {
public:
    std::string URL = "https://";

    void click();

    static void describe(platform::Describer<Open_url>& d);
};
