/*
 * Turns an argument kind into a fixed lower-case word.
 */
#include "platform/core/MethodArgument.h"

namespace platform {

const char* argumentKindName(ArgumentKind kind) {
    switch (kind) {
    case ArgumentKind::None:
        return "none";
    case ArgumentKind::Bool:
        return "bool";
    case ArgumentKind::Int:
        return "int";
    case ArgumentKind::Float:
        return "float";
    case ArgumentKind::Text:
        return "text";
    case ArgumentKind::Object:
        return "object";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "none";
}

} // namespace platform
