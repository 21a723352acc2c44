#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// The diagnostic log: one line per event, the text exactly as the caller wrote it.
// Lines go to standard error and, when a file is set, to that file too.
class Log {
public:
    static void write(std::string_view line);
    // Opens (truncates) FILE as an extra sink; returns false and keeps logging to stderr
    // when it cannot be opened.
    static bool openFile(const std::string& path);
    static void closeFile();
    // Silences standard error (tests and tools that capture the log themselves).
    static void setStderrEnabled(bool enabled);
    // A tap on every line, for tests and the headless runner.
    using Listener = void (*)(std::string_view line, void* context);
    static void setListener(Listener listener, void* context);
};

inline void logLine(std::string_view line) { Log::write(line); }

} // namespace platform
