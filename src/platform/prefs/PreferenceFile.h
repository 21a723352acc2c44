#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/prefs/PreferenceValue.h"

namespace platform {

using PreferenceMap = std::map<std::string, PreferenceValue, std::less<>>;

// The store file's text form: {"format": 1, "entries": {KEY: {"type": "int", "value": 3}, ...}},
// keys in sorted order so the same contents always give the same bytes.
// Texts are UTF-8; a byte sequence that is not valid UTF-8 is saved as U+FFFD rather than
// failing the whole save.
std::string encodePreferences(const PreferenceMap& entries);

// Answers the entries, or nothing when TEXT is not a whole, well-formed store file; REASON
// then says what is wrong in words that never quote the file's contents (it may hold a
// password written by an older build).
std::optional<PreferenceMap> decodePreferences(std::string_view text, std::string& reason);

} // namespace platform
