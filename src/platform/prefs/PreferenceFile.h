#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefs/PreferenceValue.h"

namespace platform {

using PreferenceMap = std::map<std::string, PreferenceValue, std::less<>>;

// The store file's text form: {"format": 1, "entries": {KEY: {"type": "int", "value": 3}, ...}},
// keys in sorted order so the same contents always give the same bytes.
// Texts are UTF-8; a byte sequence that is not valid UTF-8 is saved as U+FFFD rather than
// failing the whole save.
std::string encodePreferences(const PreferenceMap& entries);

// An entry of a store file that holds no value the store keeps (an unknown type, a value of
// another type, a number out of range).
struct RejectedEntry {
    std::string key;
    std::string reason;
};

struct DecodedPreferences {
    PreferenceMap entries;
    std::vector<RejectedEntry> rejected;
    // The rejected entries as they stood, as a store file of their own; empty when none.
    std::string rejectedFile;
};

// Answers every entry that decodes and sets the others apart, or nothing when TEXT is not a
// store file at all. Reasons never quote the file's contents (it may hold a password written
// by an older build); they name keys only.
std::optional<DecodedPreferences> decodePreferences(std::string_view text, std::string& reason);

} // namespace platform
