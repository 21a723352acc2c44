/*
 * Reads a JSON array of exactly two numbers into a Vec2; any other shape reports an error and
 * leaves the output untouched.
 */
#include "platform/ui/Vec2.h"

namespace platform {

void FieldCodec<Vec2>::read(const Json& value, Vec2& out, FieldReadContext& context) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
        context.error("expected a vector [x, y], got " + shortJson(value));
        return;
    }
    out = Vec2{value[0].get<float>(), value[1].get<float>()};
}

} // namespace platform
