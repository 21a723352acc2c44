#pragma once

#include <functional>
#include <source_location>
#include <string_view>

namespace platform {

// Programmer errors (broken invariants, misuse of the engine API) go through an installable
// handler. The default handler logs and aborts; the test main turns it into a test failure.
// Bad level data and bad input never come here: they are logged and answered with a safe value.
using AssertHandler = std::function<void(std::string_view message, const std::source_location&)>;

void setAssertHandler(AssertHandler handler);
void assertFailed(std::string_view message, const std::source_location& where = std::source_location::current());

inline void check(bool condition, std::string_view message,
                  const std::source_location& where = std::source_location::current()) {
    if (!condition) {
        assertFailed(message, where);
    }
}

} // namespace platform
