#pragma once

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/scene3d/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace Tessaro::Collections {

// In the menu: an icon that fills once at least ID mooncakes were found, or, with ID 0, the
// button that claims the reward skin once five were found. Both read the store only when
// created.
class MooncakeIcon : public platform::Component {
public:
    int ID = 0;
    platform::Ref<platform::Image> iconImage;
    platform::Ref<platform::Button> getskinButton;
    platform::Asset<platform::Sprite> emptyIcon;
    platform::Asset<platform::Sprite> fullIcon;

    void onCreate() override;
    // Bound to the claim button: the reward skin is claimed for good.
    void GetSkin();

    static void describe(platform::Describer<MooncakeIcon>& d);
};

} // namespace Tessaro::Collections
