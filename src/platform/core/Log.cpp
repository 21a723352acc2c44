/*
 * Sends each line to up to three sinks in turn: standard error, an optional file and an optional
 * listener, all held in one process-wide state.
 */
#include "platform/core/Log.h"

namespace platform {
namespace {

struct LogState {
    std::FILE* file = nullptr;
    bool toStderr = true;
    Log::Listener listener = nullptr;
    void* listenerContext = nullptr;
};

// Built on first use, so a line logged during static initialisation finds it ready.
LogState& state() {
    static LogState logState;
    return logState;
}

void writeTo(std::FILE* out, std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    // Flushed per line, so what was logged survives a later crash of the program.
    std::fflush(out);
}

} // namespace

void Log::write(std::string_view line) {
    auto& s = state();
    if (s.toStderr) {
        writeTo(stderr, line);
    }
    if (s.file) {
        writeTo(s.file, line);
    }
    if (s.listener) {
        s.listener(line, s.listenerContext);
    }
}

bool Log::openFile(const std::string& path) {
    // Closed first, so a failed open leaves no file set.
    closeFile();
    state().file = std::fopen(path.c_str(), "w");
    return state().file != nullptr;
}

void Log::closeFile() {
    if (state().file) {
        std::fclose(state().file);
        state().file = nullptr;
    }
}

void Log::setStderrEnabled(bool enabled) { state().toStderr = enabled; }

void Log::setListener(Listener listener, void* context) {
    state().listener = listener;
    state().listenerContext = context;
}

} // namespace platform
