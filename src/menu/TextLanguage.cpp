/*
 * Turns KeyName into a table index once, at start, then on every update copies that key's text for
 * the current language into the label when it differs.
 */
#include "menu/TextLanguage.h"

#include "menu/DisplayLanguage.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"

namespace {
const platform::RegisterComponent<TextLanguage> registration{"TextLanguage"};
}

void TextLanguage::describe(platform::Describer<TextLanguage>& d) {
    d.field("KeyName", &TextLanguage::KeyName);
}

void TextLanguage::onStart() {
    Shower = getComponent<platform::Text>();
    controllor = world().findComponent<TextLanguageAssetControllor>();
    // Later changes to KeyName have no effect, because only this index is read afterwards.
    id_of_text_asset = controllor ? controllor->indexOf(KeyName) : 0;
}

void TextLanguage::onUpdate() {
    platform::Text* label = Shower.get();
    const TextLanguageAssetControllor* table = controllor.get();
    // A scene without a table, or with an empty one, leaves the label as level data wrote it.
    if (label == nullptr || table == nullptr || table->setKeys.empty()) {
        return;
    }
    // An index outside the table falls back to 0, which exists because the empty table was ruled
    // out above.
    const auto key = static_cast<std::size_t>(id_of_text_asset) < table->setKeys.size()
                         ? static_cast<std::size_t>(id_of_text_asset)
                         : 0;
    const std::string& shown = DisplayLanguage::entry(table->setKeys[key].texts);
    if (label->text != shown) {
        label->text = shown;
    }
}
