#include <gtest/gtest.h>

#include <string>

#include "platform/core/Assert.h"

namespace {

// Engine assertions become test failures instead of aborting the whole test binary.
void failTest(std::string_view message, const std::source_location& where) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "engine assertion: " << message;
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    platform::setAssertHandler(failTest);
    return RUN_ALL_TESTS();
}
