/*
 * Sends failed checks to one handler shared by the whole program, or prints them and aborts when
 * none is set.
 */
#include "platform/core/Assert.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

AssertHandler& handlerSlot() {
    static AssertHandler handler;
    return handler;
}

} // namespace

void setAssertHandler(AssertHandler handler) { handlerSlot() = std::move(handler); }

void assertFailed(std::string_view message, const std::source_location& where) {
    // If the handler returns, so does this function, and the code after the failed check runs on.
    if (auto& handler = handlerSlot()) {
        handler(message, where);
        return;
    }
    std::fprintf(stderr, "assertion failed: %.*s (%s:%u)\n", static_cast<int>(message.size()), message.data(),
                 where.file_name(), static_cast<unsigned>(where.line()));
    std::abort();
}

} // namespace platform
