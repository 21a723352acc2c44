/*
 * Wraps libsodium for random bytes, encodings, digests and Argon2id password hashing.
 * PasswordHasher limits how many hashes run at once: hash and verify each take a Slot, which waits
 * in acquire and gives the place back in release. The work then runs in this process or, through
 * ask, in one of a pool of helper processes that run runHashHelper at the other end of a socket
 * pair. gateMutex_ guards the slot counters, and helpersMutex_ guards the pool while requests are
 * served. cryptoInit belongs before the other calls.
 */
#include "Crypto.h"

#include <sodium.h>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace corvalis::server {

void cryptoInit() {
    // sodium_init returns 1 when the library is already initialised, so a repeated call is no
    // error.
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

std::string randomBytes(std::size_t n) {
    std::string s(n, '\0');
    randombytes_buf(s.data(), n);
    return s;
}

std::string toHex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Reading each byte as unsigned keeps the shift within 0 to 15; 0xAF gives the digits at 10
    // and 15, "af".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Accepts both letter cases: "4f" and "4F" give 4 * 16 + 15 = 79. Odd lengths and other characters
// give nullopt, while empty input gives an empty string.
std::optional<std::string> fromHex(std::string_view hex) {
    if (hex.size() % 2) return std::nullopt;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int h = val(hex[i]), l = val(hex[i + 1]);
        if (h < 0 || l < 0) return std::nullopt;
        out.push_back(static_cast<char>(h * 16 + l));
    }
    return out;
}

static std::string b64(std::string_view bytes, int variant) {
    // The length from libsodium includes the closing NUL, which the resize cuts off again. One
    // byte in the padded variant needs 5 here and ends as 4 characters.
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), variant);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string base64Encode(std::string_view bytes) { return b64(bytes, sodium_base64_VARIANT_ORIGINAL); }
std::string base64UrlEncode(std::string_view bytes) {
    return b64(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::optional<std::string> base64Decode(std::string_view text) {
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    // When given an end pointer, libsodium stops at the first foreign character and still reports
    // success. Without this comparison, text with a tail that is not Base64 would be accepted.
    if (end != text.data() + text.size()) return std::nullopt;
    out.resize(len);
    return out;
}

std::string sha256(std::string_view data) {
    std::string out(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(out.data()),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return out;
}

std::string sha256Hex(std::string_view data) { return toHex(sha256(data)); }

bool constantTimeEqual(std::string_view a, std::string_view b) {
    // Different lengths return at once, so the length is not hidden; the contents are compared in
    // constant time.
    if (a.size() != b.size()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {

// Helper protocol over a SOCK_SEQPACKET pair, one message each way:
// request  = op ('H' hash, 'V' verify) + 8-byte ops + 8-byte mem + 4-byte length of A + A + B
// answer   = 'K' + encoded hash, 'Y' / 'N' for verify, 'E' on failure.
// A lone 'P' is answered 'P': the start-up check that the helper is this program.
constexpr std::size_t kMaxMessage = 8192;

// Writes the lowest byte first, whatever the machine's byte order; get64 reads the same order
// back.
void put64(std::string& s, uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
uint64_t get64(const char* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

} // namespace

// Serves requests one after another until the other end closes, when recv returns 0 and the helper
// ends. A malformed request is answered "E" and does not stop the loop.
int runHashHelper(int fd) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::string buf(kMaxMessage, '\0');
    for (;;) {
        ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0) return 0;
        std::string answer = "E";
        if (n == 1 && buf[0] == 'P') {
            answer = "P";
        } else if (n >= 21) {
            char op = buf[0];
            unsigned long long ops = get64(buf.data() + 1);
            std::size_t mem = static_cast<std::size_t>(get64(buf.data() + 9));
            // get64 reads eight bytes although the field has four; the mask drops the upper half,
            // which already belongs to what follows the head.
            uint32_t alen = static_cast<uint32_t>(get64(buf.data() + 17) & 0xffffffffu);
            if (21u + alen <= static_cast<std::size_t>(n)) {
                std::string a(buf.data() + 21, alen);
                // B has no length field, because a SOCK_SEQPACKET socket keeps message boundaries
                // and B is whatever follows A.
                std::string b(buf.data() + 21 + alen, static_cast<std::size_t>(n) - 21 - alen);
                if (op == 'H') {
                    char out[crypto_pwhash_STRBYTES];
                    if (crypto_pwhash_str(out, b.data(), b.size(), ops, mem) == 0) answer = std::string("K") + out;
                } else if (op == 'V') {
                    // Verification does not use ops and mem: the encoded hash carries its own
                    // parameters.
                    answer = crypto_pwhash_str_verify(a.c_str(), b.data(), b.size()) == 0 ? "Y" : "N";
                }
            }
        }
        if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) return 0;
    }
}

PasswordHasher::PasswordHasher(int memoryKiB, int passes, Limits limits, bool helperProcesses)
    : ops_(static_cast<unsigned long long>(passes)),
      mem_(static_cast<std::size_t>(memoryKiB) * 1024u),
      limits_(limits) {
    // At least one slot is needed, or acquire would never let a hash run. The same number sets how
    // many helpers are started, which ask relies on.
    limits_.concurrency = std::clamp(limits_.concurrency, 1, 1024);
    useHelpers_ = helperProcesses && startHelpers(limits_.concurrency);
    // Comes after the choice of helpers because hash already depends on useHelpers_. This hash
    // also passes through acquire, so runs_ is reset to leave it out of the count.
    dummy_ = hash(randomBytes(16));
    runs_ = 0;
}

// Returns true with all helpers running or false with none, and then hashing happens in this
// process. Called from the constructor, before other threads can use the pool, so it takes no
// lock.
bool PasswordHasher::startHelpers(int count) {
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return false;
    exe_.assign(path, static_cast<std::size_t>(n));
    auto answersPing = [](int fd) {
        // The five-second limit covers the ping alone. Setting it back to zero means no timeout,
        // so that a slow hash is not mistaken for a dead helper.
        timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char answer = 0;
        bool ok = ::send(fd, "P", 1, MSG_NOSIGNAL) == 1 && ::recv(fd, &answer, 1, 0) == 1 && answer == 'P';
        timeval none{0, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
        return ok;
    };
    try {
        for (int i = 0; i < count; ++i) {
            idle_.push_back(spawn());
            if (!answersPing(idle_.back().fd)) throw std::runtime_error("the hash helper did not answer");
        }
        return true;
    } catch (const std::exception&) {
        // A helper that failed the ping may not react to a closed socket, so it is killed before
        // waitpid waits for it. Clearing both lists keeps the destructor from handling the same
        // processes again.
        for (auto& h : idle_) {
            ::close(h.fd);
            ::kill(h.pid, SIGKILL);
        }
        for (int pid : pids_) {
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        idle_.clear();
        pids_.clear();
        return false;
    }
}

// Takes a slot or throws HashQueueFull when the queue for this kind is full. A waiting
// verification holds back new hashes, so log-ins go before registrations and resets. With a limit
// of 0, a request that cannot start at once is refused.
void PasswordHasher::acquire(Kind kind) {
    std::unique_lock lock(gateMutex_);
    int& waiting = kind == Kind::Verify ? waitingVerify_ : waitingHash_;
    int limit = kind == Kind::Verify ? limits_.verifyQueue : limits_.hashQueue;
    auto mayRun = [&] { return running_ < limits_.concurrency && (kind == Kind::Verify || waitingVerify_ == 0); };
    if (!mayRun()) {
        if (waiting >= limit) throw HashQueueFull("too many password hashes waiting");
        ++waiting;
        gateCv_.wait(lock, mayRun);
        --waiting;
    }
    ++running_;
    ++runs_;
}

void PasswordHasher::release() {
    {
        std::lock_guard lock(gateMutex_);
        --running_;
    }
    // Both kinds wait on one condition variable with different conditions. Waking a single thread
    // could pick a hash that must go on waiting while a verification could run.
    gateCv_.notify_all();
}

PasswordHasher::~PasswordHasher() {
    std::lock_guard lock(helpersMutex_);
    // The sockets must be closed first: that ends each idle helper's loop, and waitpid would
    // otherwise block. pids_ also holds helpers that ask has replaced, so they are reaped here
    // too.
    for (auto& h : idle_) ::close(h.fd);
    for (int pid : pids_) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}

// The child's end becomes descriptor 3 and this process closes its own copy, so that recv notices
// when the helper dies. Close-on-exec on the pair keeps later helpers from inheriting this socket,
// which would hold it open after the destructor closes it. Callers outside the constructor must
// hold helpersMutex_, since pids_ is changed.
PasswordHasher::Helper PasswordHasher::spawn() {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0)
        throw std::runtime_error("socketpair failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, sv[1], 3); // dup2 clears close-on-exec
    std::string exe = exe_;
    char arg1[] = "__hash-helper";
    char* argv[] = {exe.data(), arg1, nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(sv[1]);
    if (rc != 0) {
        ::close(sv[0]);
        throw std::runtime_error("cannot start a hash helper");
    }
    pids_.push_back(pid);
    return Helper{sv[0], pid};
}

std::string PasswordHasher::ask(char op, std::string_view a, std::string_view b) {
    // The slot is taken by the caller (hash or verify).
    std::string msg(1, op);
    put64(msg, ops_);
    put64(msg, mem_);
    put64(msg, a.size());
    // The head has 25 bytes after three put64 calls; cutting it to 21 keeps the low four bytes of
    // A's length, as the helper expects.
    msg.resize(21);
    msg.append(a);
    msg.append(b);
    // With an empty A, the longest password is 8192 - 21 = 8171 bytes.
    if (msg.size() > kMaxMessage) throw std::runtime_error("password too long");
    Helper h;
    {
        std::lock_guard lock(helpersMutex_);
        // No test for an empty pool: the caller's slot limits concurrent requests to the number of
        // helpers started.
        h = idle_.back();
        idle_.pop_back();
    }
    std::string answer(kMaxMessage, '\0');
    ssize_t n = -1;
    // A helper that died while idle is noticed only when used, so the request is sent once more to
    // a fresh one. After a second failure the helper is replaced as well, and the pool gets a new
    // one back although this call throws.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::send(h.fd, msg.data(), msg.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(msg.size()))
            n = ::recv(h.fd, answer.data(), answer.size(), 0);
        if (n > 0) break;
        ::close(h.fd); // the helper died: replace it
        std::lock_guard lock(helpersMutex_);
        h = spawn();
    }
    {
        std::lock_guard lock(helpersMutex_);
        idle_.push_back(h);
    }
    if (n <= 0) throw std::runtime_error("hash helper failed");
    answer.resize(static_cast<std::size_t>(n));
    return answer;
}

std::string PasswordHasher::hashLocal(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), ops_, mem_) != 0)
        throw std::runtime_error("Argon2id hashing failed (out of memory?)");
    return out;
}

bool PasswordHasher::verifyLocal(const std::string& encoded, std::string_view password) {
    return crypto_pwhash_str_verify(encoded.c_str(), password.data(), password.size()) == 0;
}

// Holds a hash slot for one scope.
struct PasswordHasher::Slot {
    // If acquire throws, the object was never constructed and its destructor does not run, so no
    // slot is released that was not taken.
    Slot(PasswordHasher& h, Kind kind) : hasher(h) { hasher.acquire(kind); }
    ~Slot() { hasher.release(); }
    PasswordHasher& hasher;
};

std::string PasswordHasher::hash(std::string_view password) {
    Slot slot(*this, Kind::Hash);
    if (!useHelpers_) return hashLocal(password);
    std::string a = ask('H', "", password);
    if (a.empty() || a[0] != 'K') throw std::runtime_error("Argon2id hashing failed");
    return a.substr(1);
}

bool PasswordHasher::verify(const std::string& encoded, std::string_view password) {
    Slot slot(*this, Kind::Verify);
    if (!useHelpers_) return verifyLocal(encoded, password);
    return ask('V', encoded, password) == "Y";
}

// Libsodium returns 1 for other parameters and -1 for a string it cannot read; both count as
// needing a new hash. No slot is taken, as nothing is hashed.
bool PasswordHasher::needsRehash(const std::string& encoded) const {
    return crypto_pwhash_str_needs_rehash(encoded.c_str(), ops_, mem_) != 0;
}

// Costs one full verification, including its wait for a slot, and drops the result. A caller with
// no stored hash can thus take about as long as one that has a hash to check.
void PasswordHasher::dummyVerify(std::string_view password) { (void)verify(dummy_, password); }

} // namespace corvalis::server
