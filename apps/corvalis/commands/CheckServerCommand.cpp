// `corvalis check-server`: whether the game reaches the server of its client configuration,
// through the same configuration, TLS check and HTTP client the online screens use.
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "ClientConfigSetup.h"
#include "Command.h"
#include "platform/core/World.h"
#include "platform/http/HttpSystem.h"

namespace corvalis_app {
namespace {

// Has no "usage:" prefix because the text serves twice: in the bad-arguments message, and as the
// synopsis half of the registered usage.
constexpr const char* kUsage = "check-server [--client-config FILE]";

constexpr const char* kDetails =
    "Asks the server of the client configuration (FILE, else $XDG_CONFIG_HOME/corvalis/client.toml,\n"
    "else a local server; docs/client-config.md) whether it is up, as the game would, and says\n"
    "what came back: the answer, or why none came (no connection, a certificate that does not\n"
    "verify against ca_file or the system's store, a time-out).\n"
    "\n"
    "Exits 0 when the server answered, 1 when it did not or the configuration cannot be used,\n"
    "2 on bad arguments.\n";

const char* failureName(platform::HttpFailure failure) {
    switch (failure) {
    case platform::HttpFailure::Connection: return "no connection";
    case platform::HttpFailure::Timeout: return "no answer in time";
    case platform::HttpFailure::Tls: return "TLS refused (the certificate does not verify)";
    case platform::HttpFailure::TooLarge: return "an answer too large";
    case platform::HttpFailure::None: break;
    }
    // Reached for None. The switch has no default, so a compiler can warn when an enumerator is
    // added without a name here.
    return "an answer";
}

// Runs one request to completion and turns its outcome into the exit code: 2 for arguments, 1 for
// a configuration, transport or HTTP failure, 0 for success.
int checkServer(const std::vector<std::string>& args) {
    std::string file;
    if (args.size() == 2 && args[0] == "--client-config") {
        file = args[1];
    } else if (!args.empty()) {
        std::fprintf(stderr, "corvalis check-server: unexpected arguments\nusage: corvalis %s\n", kUsage);
        return 2;
    }
    // Without --client-config, file is still empty here, and findClientConfig is left to choose
    // the configuration.
    std::string error;
    const auto found = platform::findClientConfig(file, error);
    if (!found) {
        std::fprintf(stderr, "corvalis check-server: %s\n", error.c_str());
        return 1;
    }
    // A world with no scene is enough: it is here for its HttpSystem. The configuration goes in
    // before the request is sent, so that the request runs under it.
    platform::World world;
    applyClientConfig(world, *found);
    const std::string url = found->config.serverUrl + "/healthz";
    std::optional<platform::HttpResponse> answer;
    // The callback writes into answer by reference, so answer is declared before the call and must
    // outlive it. Its being set is what ends the loop below.
    platform::HttpCall call = world.system<platform::HttpSystem>().client().send(
        platform::HttpRequest::get(url), [&answer](const platform::HttpResponse& response) { answer = response; });
    // The request's own time-out ends the wait.
    constexpr auto kFrame = std::chrono::milliseconds(10);
    // Each turn sleeps 10 ms and then steps the world by the same 0.01 s, so world time roughly
    // follows real time while the request is pending.
    while (!answer) {
        std::this_thread::sleep_for(kFrame);
        world.step(std::chrono::duration<double>(kFrame).count());
    }
    // Transport failures are sorted out first: only past this point is there an HTTP status worth
    // printing. A 503, for example, passes this test and is reported by the next one.
    if (answer->failure != platform::HttpFailure::None) {
        std::fprintf(stderr, "corvalis check-server: %s did not answer: %s (%s)\n", url.c_str(),
                     failureName(answer->failure), answer->error.c_str());
        return 1;
    }
    if (!answer->ok()) {
        std::fprintf(stderr, "corvalis check-server: %s answered HTTP %ld: not a corvalis-server that is up\n",
                     url.c_str(), answer->status);
        return 1;
    }
    std::printf("check-server: %s answered HTTP %ld: the game reaches its server\n", url.c_str(), answer->status);
    return 0;
}

// The three spaces after kUsage are the separator helpText() splits on; with fewer, the
// description would run into the synopsis line.
const CommandRegistration registration{
    "check-server", std::string(kUsage) + "   whether the game reaches the server of its client configuration",
    kDetails, &checkServer};

} // namespace
} // namespace corvalis_app
