#pragma once

#include <string>

#include "menu/TextLanguageAssetControllor.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/ui/Text.h"

// A label that shows one key of the scene's text table in the current display language.
class TextLanguage : public platform::Component {
public:
    // The key to show.
    std::string KeyName;
    // The text label of this object, and the scene's table: both found when it starts.
    platform::Ref<platform::Text> Shower;
    platform::Ref<TextLanguageAssetControllor> controllor;
    // The key of the table that matched KeyName (0, the first key, when none did).
    int id_of_text_asset = 0;

    void onStart() override;
    // Re-reads the language id every frame: a change shows on the next frame.
    void onUpdate() override;

    static void describe(platform::Describer<TextLanguage>& d);
};
