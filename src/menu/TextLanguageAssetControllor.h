#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

// The scene's text table: one per scene, found by the labels (TextLanguage) when they start.
class TextLanguageAssetControllor : public platform::Component {
public:
    struct Key {
        std::string keyName;
        // By language id.
        std::vector<std::string> texts = std::vector<std::string>(5);

        static void describe(platform::Describer<Key>& d);
    };

    std::vector<Key> setKeys;

    // The index of the first key named NAME (exact, case-sensitive), or 0 when none is: an
    // unknown name shows the first key's texts.
    int indexOf(const std::string& name) const;

    static void describe(platform::Describer<TextLanguageAssetControllor>& d);
};
