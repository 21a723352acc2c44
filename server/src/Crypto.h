#pragma once
// Cryptographic helpers: libsodium for randomness, hashing and Argon2id. The own-server
// log-in's cipher is platform/validation/OwnLoginCipher, which the game links too.

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvalis::server {

void cryptoInit(); // once, before any other call; throws on failure

std::string randomBytes(std::size_t n);
std::string toHex(std::string_view bytes);
std::optional<std::string> fromHex(std::string_view hex);
std::string base64Encode(std::string_view bytes);                 // standard, padded
std::optional<std::string> base64Decode(std::string_view text);   // strict
std::string base64UrlEncode(std::string_view bytes);              // no padding
std::string sha256(std::string_view data);                        // 32 raw bytes
std::string sha256Hex(std::string_view data);
bool constantTimeEqual(std::string_view a, std::string_view b);

// Refused when too many hashes of the same kind wait already: the caller sheds the request.
struct HashQueueFull : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Argon2id password hashing in libsodium's encoded form. At most `concurrency` hashes run at
// once (each holds memoryKiB of memory), so a burst of log-ins cannot exhaust memory.
// Verifications (log-ins) go before new hashes (registrations, resets) and each kind has its
// own bounded wait: a flood of registrations is shed while players still log in.
// With `helperProcesses`, the hashes run in that many single-threaded helper processes
// (this executable started with the `__hash-helper` argument): libsodium maps and unmaps
// the Argon2 memory on every hash, and in one many-threaded process the page faults and
// TLB shoot-downs of those mappings serialise the hashes. Where the helpers cannot start
// (under valgrind, or run through the dynamic loader) the hashes run in-process.
class PasswordHasher {
public:
    struct Limits {
        int concurrency = 1;
        int verifyQueue = INT_MAX;  // verifications waiting for a slot
        int hashQueue = INT_MAX;    // new hashes waiting for a slot
    };
    PasswordHasher(int memoryKiB, int passes, Limits limits, bool helperProcesses = false);
    ~PasswordHasher();
    PasswordHasher(const PasswordHasher&) = delete;
    PasswordHasher& operator=(const PasswordHasher&) = delete;
    std::string hash(std::string_view password);                        // throws HashQueueFull
    bool verify(const std::string& encoded, std::string_view password); // throws HashQueueFull
    bool needsRehash(const std::string& encoded) const;
    // Runs a verification against a fixed hash so unknown accounts cost the same time.
    void dummyVerify(std::string_view password);
    // Hashes and verifications run so far (the tests' proof that a path paid for one).
    uint64_t runs() const { return runs_.load(); }
    bool usesHelpers() const { return useHelpers_; }

private:
    struct Helper {
        int fd = -1;
        int pid = -1;
    };
    enum class Kind { Verify, Hash };
    struct Slot;
    void acquire(Kind kind);
    void release();
    std::string hashLocal(std::string_view password);
    bool verifyLocal(const std::string& encoded, std::string_view password);
    // Sends one request to a free helper and returns its answer; respawns a dead helper once.
    std::string ask(char op, std::string_view a, std::string_view b);
    Helper spawn();
    bool startHelpers(int count);

    unsigned long long ops_;
    std::size_t mem_;
    Limits limits_;
    std::mutex gateMutex_;
    std::condition_variable gateCv_;
    int running_ = 0, waitingVerify_ = 0, waitingHash_ = 0;
    std::atomic<uint64_t> runs_{0};
    std::string dummy_;
    std::mutex helpersMutex_;
    std::vector<Helper> idle_;
    std::vector<int> pids_;
    std::string exe_;
    bool useHelpers_ = false;
};

// The helper process's loop on file descriptor `fd`; returns when the server closes it.
int runHashHelper(int fd);

} // namespace corvalis::server
