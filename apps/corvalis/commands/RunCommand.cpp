#include <cstdio>

#include "Command.h"
#include "HeadlessRunner.h"

namespace corvalis_app {
namespace {

int run(const std::vector<std::string>& args) {
    RunOptions options;
    std::string error;
    if (!parseRunArguments(args, options, error)) {
        std::fprintf(stderr,
                     "corvalis run: %s\nusage: corvalis run SCENE [--frames N] [--seconds S] [--fps F] "
                     "[--input FILE] [--prefs DIR] [--log FILE] [--summary FILE] [--summary-of TYPE]... [--autoplay]\n",
                     error.c_str());
        return 2;
    }
    return runHeadless(options);
}

const CommandRegistration registration{
    "run", "run SCENE [--frames N] [--seconds S] [--fps F] [--input FILE] [--prefs DIR] [--log FILE] "
           "[--summary FILE] [--summary-of TYPE] [--autoplay]   play a scene headless on the deterministic clock "
           "(--autoplay: the tap guides play and the start tap is given)",
    &run};

} // namespace
} // namespace corvalis_app
