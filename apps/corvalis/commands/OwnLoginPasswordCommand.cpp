// `corvalis own-login-password`: the desktop own-server account's password into the credential
// store, where the desktop log-in reads it; it never goes into a file.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "Command.h"
#include "platform/backend/ClientConfig.h"
#include "platform/credentials/CredentialStore.h"
#include "platform/credentials/MemoryCredentialStore.h"

namespace corvalis_app {
namespace {

constexpr const char* kUsage = "own-login-password [--remove]";

constexpr const char* kDetails =
    "Reads the password of the desktop own-server account (own_login.desktop_email in the client\n"
    "configuration, docs/client-config.md) from standard input, one line, not echoed on a\n"
    "terminal, and keeps it in the desktop's credential store (the Secret Service).\n"
    "\n"
    "  --remove   forget the stored password instead\n"
    "\n"
    "Exits 0 when it is stored (or removed), 1 when no password was given or the credential\n"
    "store cannot keep it, 2 on bad arguments.\n";

// Standard input's echo off while it lives, when it is a terminal.
class EchoOff {
public:
    EchoOff() {
        // Piped input or a failed tcgetattr leaves active_ false, and the destructor then touches
        // nothing; saved_ is restored only after it was really filled.
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            // Clears the echo alone. The terminal's line editing stays on, so Backspace works and
            // the input arrives as one line.
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // TCSAFLUSH also throws away what was typed before the switch and not yet read, so
            // those characters do not become part of the password.
            active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        if (active_) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
            std::fputs("\n", stderr); // the Return the player typed was not echoed either
        }
    }
    // A copy would restore the terminal a second time and print a second line break.
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

// The prompt goes to standard error and only for a terminal, so piped use stays quiet. echoOff
// lives to the end of the function, so the echo comes back on every way out, an exception that is
// caught further up included.
std::string readPassword() {
    if (::isatty(STDIN_FILENO)) {
        std::fputs("Password of the desktop own-server account: ", stderr);
    }
    EchoOff echoOff;
    std::string password;
    std::getline(std::cin, password);
    // getline takes off the '\n' but not the '\r' of a line ending in "\r\n": "abc\r\n" would
    // otherwise be kept as four characters.
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    return password;
}

int ownLoginPassword(const std::vector<std::string>& args) {
    const bool remove = args.size() == 1 && args[0] == "--remove";
    if (!args.empty() && !remove) {
        std::fprintf(stderr, "corvalis own-login-password: unknown argument '%s'\nusage: corvalis %s\n",
                     args[0].c_str(), kUsage);
        return 2;
    }
    // Opened and checked before the prompt, so nobody types a password that could not be kept.
    const auto store = platform::openCredentialStore();
    // A store that forgets at exit would keep nothing for the game's next start.
    if (dynamic_cast<platform::MemoryCredentialStore*>(store.get())) {
        std::fprintf(stderr, "corvalis own-login-password: no Secret Service answers on the session bus, so the "
                             "password cannot be kept; nothing stored\n");
        return 1;
    }
    // The key comes from ClientConfig, not from a literal here, so that writer and reader share
    // one name. The messages print this key, not the password.
    const char* key = platform::ClientConfig::ownLoginPasswordKey;
    if (remove) {
        if (!store->remove(key)) {
            std::fprintf(stderr, "corvalis own-login-password: the credential store refused to remove it\n");
            return 1;
        }
        std::printf("own-login-password: removed %s from the credential store\n", key);
        return 0;
    }
    const std::string password = readPassword();
    // End of input without a line lands here too. An empty line does not count as a wish to remove
    // the stored password; that takes --remove.
    if (password.empty()) {
        std::fprintf(stderr, "corvalis own-login-password: no password given; nothing stored\n");
        return 1;
    }
    if (!store->write(key, password)) {
        std::fprintf(stderr, "corvalis own-login-password: the credential store refused it; nothing stored\n");
        return 1;
    }
    std::printf("own-login-password: stored under %s in the credential store\n", key);
    return 0;
}

// kUsage is a plain C string, so it is wrapped in std::string for the + to join the two texts.
const CommandRegistration registration{
    "own-login-password",
    std::string(kUsage) + "   keep the desktop own-server account's password in the credential store",
    kDetails, &ownLoginPassword};

} // namespace
} // namespace corvalis_app
