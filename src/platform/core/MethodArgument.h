#pragma once

#include <string>
#include <variant>

#include "platform/core/Ref.h"

namespace platform {

// The argument level data may pass to a bound method: none, or one bool, int, float,
// text or object.
using MethodArgument = std::variant<std::monostate, bool, int, float, std::string, Ref<GameObject>>;

enum class ArgumentKind { None, Bool, Int, Float, Text, Object };

const char* argumentKindName(ArgumentKind kind);

} // namespace platform
