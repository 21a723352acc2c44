#pragma once
// Cryptographic helpers: libsodium for randomness, hashing and Argon2id; OpenSSL for the
// AES-256-CBC cipher of the own-server log-in.

#include <mutex>
#include <optional>
#include <vector>
#include <semaphore>
#include <string>
#include <string_view>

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

// AES-256-CBC with PKCS#7 padding. Returns nullopt on a bad key, IV or padding.
std::optional<std::string> aesCbcEncrypt(std::string_view plain, std::string_view key,
                                         std::string_view iv);
std::optional<std::string> aesCbcDecrypt(std::string_view cipher, std::string_view key,
                                         std::string_view iv);

// The own log-in's cipher: key = SHA-256(token), Base64 on the wire. Empty in or token: empty out.
std::string ownLoginEncrypt(std::string_view text, std::string_view token, std::string_view iv);
std::optional<std::string> ownLoginDecrypt(std::string_view b64, std::string_view token,
                                           std::string_view iv);

// Argon2id password hashing in libsodium's encoded form. At most `concurrency` hashes run at
// once (each holds memoryKiB of memory), so a burst of log-ins cannot exhaust memory.
// With `helperProcesses`, the hashes run in that many single-threaded helper processes
// (this executable started with the `__hash-helper` argument): libsodium maps and unmaps
// the Argon2 memory on every hash, and in one many-threaded process the page faults and
// TLB shoot-downs of those mappings serialise the hashes.
class PasswordHasher {
public:
    PasswordHasher(int memoryKiB, int passes, int concurrency, bool helperProcesses = false);
    ~PasswordHasher();
    PasswordHasher(const PasswordHasher&) = delete;
    PasswordHasher& operator=(const PasswordHasher&) = delete;
    std::string hash(std::string_view password);
    bool verify(const std::string& encoded, std::string_view password);
    bool needsRehash(const std::string& encoded) const;
    // Runs a verification against a fixed hash so unknown accounts cost the same time.
    void dummyVerify(std::string_view password);

private:
    struct Helper {
        int fd = -1;
        int pid = -1;
    };
    std::string hashLocal(std::string_view password);
    bool verifyLocal(const std::string& encoded, std::string_view password);
    // Sends one request to a free helper and returns its answer; respawns a dead helper once.
    std::string ask(char op, std::string_view a, std::string_view b);
    Helper spawn();

    unsigned long long ops_;
    std::size_t mem_;
    std::counting_semaphore<1024> slots_;
    std::string dummy_;
    std::mutex helpersMutex_;
    std::vector<Helper> idle_;
    std::vector<int> pids_;
    bool useHelpers_ = false;
};

// The helper process's loop on file descriptor `fd`; returns when the server closes it.
int runHashHelper(int fd);

} // namespace corvalis::server
