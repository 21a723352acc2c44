// Runs a fuzz target written to libFuzzer's interface (LLVMFuzzerTestOneInput) without libFuzzer,
// which our compiler (GCC) lacks: a blind, deterministic mutation loop under the sanitizers. It
// takes libFuzzer's arguments, so a target's command line would serve libFuzzer unchanged:
//
//   TARGET [-seed=N] [-runs=N] [-max_total_time=S] [-max_len=N] [-timeout=S] [-rss_limit_mb=N] PATH...
//
// PATHs are seed folders (read recursively, in name order) and files. Given only files, each is
// run once and nothing else: that replays a saved input. Otherwise every seed runs as it stands,
// then mutants of them (bit flips, bytes, telling values, inserts, cuts, truncations, copies and
// splices of two seeds, through the target's LLVMFuzzerCustomMutator when it has one) until
// -runs or -max_total_time is reached. The same seed makes the same mutants in the same order.
// An input that crashes is saved as crash-RUN in the working folder, one that leaks (when the
// leak sanitizer is on) as leak-RUN, one that runs longer than -timeout seconds as timeout-RUN,
// one that takes more than -rss_limit_mb as oom-RUN; the process then fails.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>

// GCC ships no allocator_interface.h; the runtime has the call.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);
extern "C" __attribute__((weak)) std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                                                     std::size_t maxSize, unsigned int seed);

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

struct Options {
    std::uint64_t seed = 1;
    std::int64_t runs = -1; // -1: no limit
    double maxTotalTime = 0; // seconds; 0: no limit
    std::size_t maxLen = 0;  // 0: the longest seed's length
    double timeout = 1200;
    std::size_t rssLimitMb = 2048;
    std::vector<fs::path> paths;
};

bool parseFlag(std::string_view arg, Options& options) {
    const std::size_t equals = arg.find('=');
    if (arg.size() < 2 || arg[0] != '-' || equals == std::string_view::npos) {
        return false;
    }
    const std::string name(arg.substr(1, equals - 1));
    const std::string value(arg.substr(equals + 1));
    if (name == "seed") {
        options.seed = std::stoull(value);
    } else if (name == "runs") {
        options.runs = std::stoll(value);
    } else if (name == "max_total_time") {
        options.maxTotalTime = std::stod(value);
    } else if (name == "max_len") {
        options.maxLen = std::stoull(value);
    } else if (name == "timeout") {
        options.timeout = std::stod(value);
    } else if (name == "rss_limit_mb") {
        options.rssLimitMb = std::stoull(value);
    } else {
        std::fprintf(stderr, "fuzz: ignoring the unknown flag %s\n", std::string(arg).c_str());
    }
    return true;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        try {
            if (!parseFlag(argv[i], options)) {
                options.paths.emplace_back(argv[i]);
            }
        } catch (const std::exception&) {
            std::fprintf(stderr, "fuzz: %s is not a number\n", argv[i]);
            std::exit(2);
        }
    }
    return options;
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<fs::path> filesBelow(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// splitmix64: small, and the same sequence everywhere.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, bound); 0 when BOUND is 0.
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : static_cast<std::size_t>(next() % bound); }

private:
    std::uint64_t state_;
};

Rng gMutationRng(1);

// Values that sit on the edges of what parsers check: sizes, signs, rates.
constexpr std::uint32_t kTellingValues[] = {0,      1,          2,          0x7F,       0x80,   0xFF,   0x100,
                                            0x7FFF, 0x8000,     0xFFFF,     0x10000,    8000,   7999,   44100,
                                            48000,  192000,     384000,     384001,     0x7FFFFFFF,
                                            0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};

// One change to DATA[0, size) within MAXSIZE bytes; returns the new size.
std::size_t mutateOnce(std::uint8_t* data, std::size_t size, std::size_t maxSize, Rng& rng) {
    switch (rng.below(8)) {
    case 0: // flip a bit
        if (size > 0) {
            data[rng.below(size)] ^= static_cast<std::uint8_t>(1u << rng.below(8));
        }
        return size;
    case 1: // any byte
        if (size > 0) {
            data[rng.below(size)] = static_cast<std::uint8_t>(rng.next());
        }
        return size;
    case 2: { // a telling value, 1, 2 or 4 bytes little-endian
        const std::size_t width = std::size_t{1} << rng.below(3);
        if (size < width) {
            return size;
        }
        const std::uint32_t value = kTellingValues[rng.below(std::size(kTellingValues))];
        const std::size_t at = rng.below(size - width + 1);
        for (std::size_t i = 0; i < width; ++i) {
            data[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
        return size;
    }
    case 3: { // insert random bytes
        const std::size_t count = std::min(1 + rng.below(16), maxSize - size);
        const std::size_t at = rng.below(size + 1);
        std::memmove(data + at + count, data + at, size - at);
        for (std::size_t i = 0; i < count; ++i) {
            data[at + i] = static_cast<std::uint8_t>(rng.next());
        }
        return size + count;
    }
    case 4: { // cut a stretch out
        if (size == 0) {
            return size;
        }
        const std::size_t count = 1 + rng.below(std::min<std::size_t>(size, 256));
        const std::size_t at = rng.below(size - count + 1);
        std::memmove(data + at, data + at + count, size - at - count);
        return size - count;
    }
    case 5: // truncate
        return rng.below(size + 1);
    case 6: { // copy a stretch over another place
        if (size < 2) {
            return size;
        }
        const std::size_t count = 1 + rng.below(std::min<std::size_t>(size / 2, 256));
        const std::size_t from = rng.below(size - count + 1);
        const std::size_t to = rng.below(size - count + 1);
        std::memmove(data + to, data + from, count);
        return size;
    }
    default: { // repeat a stretch in place
        if (size == 0 || size == maxSize) {
            return size;
        }
        const std::size_t count = std::min(1 + rng.below(std::min<std::size_t>(size, 256)), maxSize - size);
        const std::size_t from = rng.below(size - count + 1);
        const Bytes stretch(data + from, data + from + count);
        std::memmove(data + from + count, data + from, size - from);
        std::memcpy(data + from, stretch.data(), count);
        return size + count;
    }
    }
}

// What a run leaves for the handlers, which must not allocate.
std::atomic<const std::uint8_t*> gInput{nullptr};
std::atomic<std::size_t> gInputSize{0};
std::atomic<std::int64_t> gRun{-1};
std::atomic<std::int64_t> gRunStartedNs{0};
std::atomic<bool> gSaved{false};
char gWorkingFolder[4096] = ".";

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n <= 0) {
            return;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: saves the running input as KIND-RUN and says so on standard error.
void saveRunningInput(const char* kind) {
    if (gSaved.exchange(true) || gRun.load() < 0) {
        return;
    }
    char name[64];
    std::snprintf(name, sizeof name, "%s-%lld", kind, static_cast<long long>(gRun.load()));
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        writeAll(fd, gInput.load(), gInputSize.load());
        ::close(fd);
    }
    char line[4300];
    const int length = std::snprintf(line, sizeof line, "fuzz: %s in run %lld; the input is saved as %s/%s\n", kind,
                                     static_cast<long long>(gRun.load()), gWorkingFolder, name);
    writeAll(STDERR_FILENO, line, static_cast<std::size_t>(std::max(length, 0)));
}

void onFatalSignal(int signal) {
    saveRunningInput("crash");
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installCrashHandlers() {
    std::signal(SIGABRT, onFatalSignal);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps the other fatal signals, to report them with their stack; it calls
    // this before it exits (or aborts, with abort_on_error).
    __sanitizer_set_death_callback([] { saveRunningInput("crash"); });
#else
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        std::signal(signal, onFatalSignal);
    }
#endif
}

// Without allocating, so the watch does not disturb the leak count of a run.
std::size_t residentMb() {
    char text[128] = {};
    const int fd = ::open("/proc/self/statm", O_RDONLY);
    if (fd < 0) {
        return 0;
    }
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    long pages = 0;
    long resident = 0;
    if (n <= 0 || std::sscanf(text, "%ld %ld", &pages, &resident) != 2) {
        return 0;
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// Ends the process when one input runs too long or the process grows too large.
void watch(const Options& options) {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::int64_t started = gRunStartedNs.load();
        if (started != 0 && static_cast<double>(nowNs() - started) / 1e9 > options.timeout) {
            saveRunningInput("timeout");
            std::_Exit(1);
        }
        if (options.rssLimitMb > 0 && residentMb() > options.rssLimitMb) {
            saveRunningInput("oom");
            std::_Exit(1);
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
// As libFuzzer does: a run that allocated more blocks than it freed is searched for leaks.
std::atomic<std::int64_t> gBlocksHeld{0};

void installLeakCount() {
    __sanitizer_install_malloc_and_free_hooks([](const volatile void*, std::size_t) { ++gBlocksHeld; },
                                              [](const volatile void*) { --gBlocksHeld; });
}

bool leaked(std::int64_t blocksBefore) { return gBlocksHeld.load() > blocksBefore && __lsan_do_recoverable_leak_check(); }
#else
void installLeakCount() {}
std::int64_t gBlocksHeld = 0;
bool leaked(std::int64_t) { return false; }
#endif

void runOne(const Bytes& input, std::int64_t run) {
    gInput = input.data();
    gInputSize = input.size();
    gRun = run;
    const std::int64_t blocksBefore = gBlocksHeld;
    gRunStartedNs = nowNs();
    LLVMFuzzerTestOneInput(input.data(), input.size());
    gRunStartedNs = 0;
    if (leaked(blocksBefore)) {
        saveRunningInput("leak");
        std::_Exit(1);
    }
    gRun = -1; // INPUT goes once this returns
}

// One mutant of a seed, or of two spliced, no longer than MAXLEN.
Bytes mutant(const std::vector<Bytes>& seeds, std::size_t maxLen, Rng& rng) {
    Bytes buffer = seeds[rng.below(seeds.size())];
    if (rng.below(8) == 0) {
        const Bytes& other = seeds[rng.below(seeds.size())];
        buffer.resize(rng.below(buffer.size() + 1));
        const std::size_t from = rng.below(other.size() + 1);
        buffer.insert(buffer.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
        buffer.resize(std::min(buffer.size(), maxLen));
    }
    const std::size_t size = buffer.size();
    buffer.resize(maxLen);
    const auto mutatorSeed = static_cast<unsigned int>(rng.next());
    const std::size_t mutated = LLVMFuzzerCustomMutator != nullptr
                                    ? LLVMFuzzerCustomMutator(buffer.data(), size, maxLen, mutatorSeed)
                                    : LLVMFuzzerMutate(buffer.data(), size, maxLen);
    // An exact copy, so reading one byte past the end is caught.
    return Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(std::min(mutated, maxLen)));
}

} // namespace

// libFuzzer's own mutator, for a target's LLVMFuzzerCustomMutator to build on.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize) {
    const std::size_t changes = 1 + gMutationRng.below(4);
    for (std::size_t i = 0; i < changes; ++i) {
        size = mutateOnce(data, size, maxSize, gMutationRng);
    }
    return size;
}

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    bool onlyFiles = !options.paths.empty();
    std::vector<Bytes> seeds;
    for (const fs::path& path : options.paths) {
        if (fs::is_directory(path)) {
            onlyFiles = false;
            for (const fs::path& file : filesBelow(path)) {
                seeds.push_back(readFile(file));
            }
        } else if (fs::is_regular_file(path)) {
            seeds.push_back(readFile(path));
        } else {
            std::fprintf(stderr, "fuzz: no such file or folder: %s\n", path.c_str());
            return 2;
        }
    }
    std::size_t maxLen = options.maxLen;
    if (maxLen == 0) {
        for (const Bytes& seed : seeds) {
            maxLen = std::max(maxLen, seed.size());
        }
    }
    maxLen = std::max<std::size_t>(maxLen, 1);
    for (Bytes& seed : seeds) {
        seed.resize(std::min(seed.size(), maxLen));
    }
    if (seeds.empty()) {
        seeds.emplace_back();
    }

    if (::getcwd(gWorkingFolder, sizeof gWorkingFolder) == nullptr) {
        std::strcpy(gWorkingFolder, ".");
    }
    installCrashHandlers();
    installLeakCount();
    std::thread(watch, options).detach();
    const auto started = Clock::now();
    std::int64_t run = 0;
    for (const Bytes& seed : seeds) {
        runOne(Bytes(seed), run++);
    }
    if (onlyFiles) {
        std::fprintf(stderr, "fuzz: ran %lld inputs\n", static_cast<long long>(run));
        return 0;
    }
    Rng rng(options.seed);
    gMutationRng = Rng(options.seed ^ 0x5DEECE66Dull);
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    while ((options.runs < 0 || run < static_cast<std::int64_t>(seeds.size()) + options.runs) &&
           (options.maxTotalTime <= 0 || elapsed() < options.maxTotalTime)) {
        runOne(mutant(seeds, maxLen, rng), run++);
    }
    std::fprintf(stderr, "fuzz: %lld runs over %zu seeds in %.0f s (seed %llu, inputs up to %zu bytes), no fault\n",
                 static_cast<long long>(run), seeds.size(), elapsed(), static_cast<unsigned long long>(options.seed),
                 maxLen);
    return 0;
}
