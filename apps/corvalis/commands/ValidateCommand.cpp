#include <cstdio>

#include "AssetRoots.h"
#include "Command.h"
#include "platform/scene/SceneLoader.h"

namespace corvalis_app {
namespace {

int validate(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: corvalis validate FILE...\n");
        return 2;
    }
    setUpAssetRoots();
    int failed = 0;
    for (const auto& file : args) {
        auto issues = platform::SceneLoader::validateFile(file);
        if (issues.empty()) {
            std::printf("%s: ok\n", file.c_str());
            continue;
        }
        ++failed;
        std::printf("%s", platform::describeIssues(issues).c_str());
    }
    return failed == 0 ? 0 : 1;
}

const CommandRegistration registration{
    "validate", "validate FILE...   check scene and template files; exits 1 when any has problems", &validate};

} // namespace
} // namespace corvalis_app
