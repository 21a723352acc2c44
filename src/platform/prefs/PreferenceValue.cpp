/*
 * Gives each preference type its fixed word, and still answers for a value cast from outside the
 * enum.
 */
#include "platform/prefs/PreferenceValue.h"

namespace platform {

std::string_view typeName(PreferenceType type) {
    switch (type) {
    case PreferenceType::Int:
        return "int";
    case PreferenceType::Float:
        return "float";
    case PreferenceType::Text:
        return "text";
    }
    return "unknown";
}

} // namespace platform
