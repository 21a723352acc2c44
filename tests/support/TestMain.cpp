#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TempFolder.h"
#include "platform/core/Assert.h"

namespace {

// Engine assertions become test failures instead of aborting the whole test binary.
void failTest(std::string_view message, const std::source_location& where) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "engine assertion: " << message;
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // A first start takes the display language from the locale, LANGUAGE first: the tests,
    // and the game processes they start, expect the default one whatever the machine's locale.
    setenv("LANGUAGE", "C", 1);
    // Levels made into the machine's data folder would join the game's menu: the tests, and the
    // game processes they start, see an empty one unless they name their own.
    const corvalis_test::TempFolder dataHome("corvalis-data-home");
    setenv("XDG_DATA_HOME", dataHome.path().c_str(), 1);
    platform::setAssertHandler(failTest);
    return RUN_ALL_TESTS();
}
