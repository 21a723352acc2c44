#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/ui/Image.h"

// A language button: chooses its language, and shows its selection mark while that language
// is the current one.
class SetLanguage : public platform::Component {
public:
    int languageId = 0;
    // The selection mark beside the button.
    platform::Ref<platform::Image> ReturnIcon;

    // Bound to the button: stores the language id. Every localised element follows on its
    // next frame; nothing else is written.
    void setLanguage();
    // The mark is opaque white on the selected button and fully transparent black elsewhere.
    void onUpdate() override;

    static void describe(platform::Describer<SetLanguage>& d);
};
