#pragma once

#include <span>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/scene3d/Material.h"

namespace Tessaro::Collections {

// A crown's icon in the level's view. Its own mesh renderer shows the empty crown ("Off");
// its child 0 carries the overlay that shows the filled crown ("On") and that the crown
// fades in and out. IconType picks the white or the black pair of materials at creation.
class CrownIcon : public platform::Component {
public:
    enum class Type { Black = 0, White = 1 };

    Type IconType = Type::Black;
    platform::MaterialRef WhiteOn;
    platform::MaterialRef WhiteOff;
    platform::MaterialRef BlackOn;
    platform::MaterialRef BlackOff;

    void onCreate() override;

    static void describe(platform::Describer<CrownIcon>& d);
};

std::span<const platform::EnumName<CrownIcon::Type>> enumNames(CrownIcon::Type);

} // namespace Tessaro::Collections
