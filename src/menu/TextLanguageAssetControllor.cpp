/*
 * Holds the keys and texts loaded from level data and turns a key name into an index by a linear
 * search from the front.
 */
#include "menu/TextLanguageAssetControllor.h"

#include "platform/core/Registration.h"

namespace {
const platform::RegisterComponent<TextLanguageAssetControllor> registration{"TextLanguageAssetControllor"};
}

void TextLanguageAssetControllor::Key::describe(platform::Describer<Key>& d) {
    d.field("keyName", &Key::keyName).field("texts", &Key::texts);
}

void TextLanguageAssetControllor::describe(platform::Describer<TextLanguageAssetControllor>& d) {
    d.field("setKeys", &TextLanguageAssetControllor::setKeys);
}

int TextLanguageAssetControllor::indexOf(const std::string& name) const {
    for (std::size_t i = 0; i < setKeys.size(); ++i) {
        if (setKeys[i].keyName == name) {
            return static_cast<int>(i);
        }
    }
    // An empty table also gives 0, so a caller must check setKeys before indexing with it.
    return 0;
}
