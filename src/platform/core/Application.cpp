/*
 * Holds the game's requests to the application. The frame rate and the quit flag are only recorded
 * for a reader to pick up later, while openLink acts at once through the installed opener.
 */
#include "platform/core/Application.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/core/Log.h"

namespace platform {

void Application::requestFrameRate(int framesPerSecond) {
    // A request for 5 becomes 10 and one for 5000 becomes 1000.
    const int clamped = std::clamp(framesPerSecond, kMinFrameRate, kMaxFrameRate);
    if (clamped != framesPerSecond) {
        Log::write("application: frame rate " + std::to_string(framesPerSecond) + " is outside " +
                   std::to_string(kMinFrameRate) + ".." + std::to_string(kMaxFrameRate) + ", using " +
                   std::to_string(clamped));
    }
    frameRate_ = clamped;
}

void Application::requestQuit() {
    // Repeated requests log only once.
    if (!quitRequested_) {
        Log::write("application: quit requested");
    }
    quitRequested_ = true;
}

namespace {

// Only web links reach the browser: the system's opener would hand any other scheme (file:,
// a custom handler) to whatever program claims it.
bool isWebLink(const std::string& url) {
    for (const std::string_view scheme : {"https://", "http://"}) {
        if (url.size() > scheme.size() && url.compare(0, scheme.size(), scheme) == 0) {
            // A space, tab or line break anywhere in the link refuses it.
            return url.find_first_of(" \t\r\n", 0) == std::string::npos;
        }
    }
    return false;
}

} // namespace

void Application::openLink(const std::string& url) {
    Log::write("application: open link " + url);
    if (!isWebLink(url)) {
        Log::write("application: not a web link with a host, not opened");
        return;
    }
    if (!linkOpener_) {
        Log::write("application: no browser here, the link was not opened");
        return;
    }
    if (!linkOpener_(url)) {
        Log::write("application: the system could not open " + url);
    }
}

} // namespace platform
