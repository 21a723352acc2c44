/*
 * Diverts log output into a vector for as long as one object lives, so a test can search what was
 * written. The constructor mutes standard error and registers a static callback with the object's
 * address; the destructor removes that callback before it turns standard error back on.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Log.h"

namespace corvalis_test {

// Collects every log line written while it lives, and keeps them off standard error.
class LogCapture {
public:
    LogCapture() {
        platform::Log::setStderrEnabled(false);
        platform::Log::setListener(&LogCapture::collect, this);
    }
    ~LogCapture() {
        platform::Log::setListener(nullptr, nullptr);
        platform::Log::setStderrEnabled(true);
    }
    // The listener holds this object's address, so a copy would receive nothing and its destructor
    // would cut off the original.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view text) const {
        for (const auto& line : lines_) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    void clear() { lines_.clear(); }

private:
    static void collect(std::string_view line, void* self) {
        static_cast<LogCapture*>(self)->lines_.emplace_back(line);
    }
    std::vector<std::string> lines_;
};

} // namespace corvalis_test
