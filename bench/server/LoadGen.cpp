// corvalis-server-bench: a bounded load generator for one scenario against a corvalis-server
// on loopback (plain HTTP). Each connection is one thread doing keep-alive requests in a loop
// until the request count or the time limit is reached. Prints requests per second and the
// p50 and p99 latencies. It only ever connects to 127.0.0.1.

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using json = nlohmann::json;
using Clk = std::chrono::steady_clock;

namespace {

// Loads a server with one kind of JSON request over many keep-alive connections and prints
// throughput and latency. main() first registers one account per connection, then starts optional
// flood threads and the measured threads, each with its own Conn, so sockets and receive buffers
// are not shared. Measured threads draw from one atomic request counter, keep their latencies to
// themselves and merge them under a mutex when done. The flood threads run until the measured ones
// have been joined, and only then are the percentiles worked out.
class Conn {
public:
    explicit Conn(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        // Turns off Nagle's algorithm, so a small request is not held back waiting for an
        // acknowledgement, which would show up as latency.
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect failed");
    }
    ~Conn() { close(fd_); }
    // Returns the status; body in `body`.
    int post(const std::string& path, const std::string& payload, const std::string& ticket, std::string& body) {
        std::string req = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
        if (!ticket.empty()) req += "Authorization: Bearer " + ticket + "\r\n";
        req += "Content-Length: " + std::to_string(payload.size()) + "\r\n\r\n" + payload;
        // send() may take only part of the data, so this continues from the first unsent byte.
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        for (std::size_t off = 0; off < req.size();) {
            ssize_t n = send(fd_, req.data() + off, req.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return -1;
            off += static_cast<std::size_t>(n);
        }
        std::size_t headerEnd;
        while ((headerEnd = buf_.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) return -1;
        // "HTTP/1.1 " is nine characters long, so the status digits start at offset 9.
        int status = std::atoi(buf_.c_str() + 9);
        std::size_t len = 0;
        std::string head = buf_.substr(0, headerEnd);
        // Header names are case-insensitive, so the search runs on a lower-case copy; the body is
        // not altered.
        for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto p = head.find("content-length:");
        // Skips the 15 characters of "content-length:"; strtoul passes over the blank after it.
        // Without this header the length stays 0 and the body comes back empty.
        if (p != std::string::npos) len = std::strtoul(head.c_str() + p + 15, nullptr, 10);
        while (buf_.size() < headerEnd + 4 + len)
            if (!fill()) return -1;
        body = buf_.substr(headerEnd + 4, len);
        // Removes exactly this reply. Bytes already received beyond it stay at the front of the
        // buffer, where the next call starts reading.
        buf_.erase(0, headerEnd + 4 + len);
        return status;
    }

private:
    // Appends whatever one recv() delivers, which may be part of a reply. False means an error or
    // that the peer closed the connection.
    bool fill() {
        char tmp[16384];
        ssize_t n = recv(fd_, tmp, sizeof tmp, 0);
        if (n <= 0) return false;
        buf_.append(tmp, static_cast<std::size_t>(n));
        return true;
    }
    int fd_;
    std::string buf_;
};

// Takes p from 0 to 1 and rounds the rank down: for 100 values and p 0.99 the rank is 98.01, so
// index 98 is returned. It reorders `v` but does not fully sort it.
double pct(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::size_t k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

} // namespace

int main(int argc, char** argv) {
    int port = 0, connections = 16;
    long requests = 20000;
    double seconds = 20;
    std::string scenario = "leaderboard", statistic = "Score";
    long boardSize = 1000000;
    double deep = 0.0; // share of leaderboard requests for a random page deep in the board
    int flood = 0;     // extra connections registering new accounts meanwhile (not measured)
    // Options are read as name and value pairs. A lone "--help" has no value, so the loop does not
    // run, the port stays 0 and the usage text is printed.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--port") port = std::stoi(v);
        else if (k == "--scenario") scenario = v;
        else if (k == "--connections") connections = std::stoi(v);
        else if (k == "--requests") requests = std::stol(v);
        else if (k == "--seconds") seconds = std::stod(v);
        else if (k == "--statistic") statistic = v;
        else if (k == "--board-size") boardSize = std::stol(v);
        else if (k == "--deep-fraction") deep = std::stod(v);
        else if (k == "--flood") flood = std::stoi(v);
        else { std::cerr << "unknown option " << k << "\n"; return 2; }
    }
    if (port <= 0) {
        std::cerr << "usage: corvalis-server-bench --port P [--scenario leaderboard|rank|around|update|login] [--flood N] "
                     "[--connections C] [--requests N] [--seconds S]\n";
        return 2;
    }
    // Set-up: one account per connection (registration is not measured).
    std::vector<std::string> emails, tickets;
    {
        Conn c(port);
        // Process id and time keep the addresses of separate runs apart, so registering does not
        // collide with accounts of an earlier run.
        std::string tag = std::to_string(::getpid()) + "-" + std::to_string(std::time(nullptr));
        for (int i = 0; i < connections; ++i) {
            std::string email = "load" + tag + "-" + std::to_string(i) + "@bench.example";
            std::string body;
            int s = c.post("/v1/register", json{{"email", email}, {"password", "bench-password"},
                                                {"username", "l" + std::to_string(i) + "-" + tag.substr(tag.size() - 6)}}
                                               .dump(), "", body);
            if (s != 200) { std::cerr << "register failed: " << s << " " << body << "\n"; return 1; }
            // Both lists grow together: entry i is the account that measured thread i uses.
            emails.push_back(email);
            tickets.push_back(json::parse(body)["session_ticket"]);
        }
    }
    std::atomic<long> issued{0}, errors{0}, floodSent{0}, floodShed{0};
    std::atomic<int> lastErrorStatus{0};
    std::atomic<bool> measuring{true};
    // A registration flood beside the measured calls: every registration costs the server a hash.
    std::vector<std::thread> flooders;
    for (int f = 0; f < flood; ++f)
        flooders.emplace_back([&, f] {
            Conn c(port);
            std::string body;
            for (long n = 0; measuring; ++n) {
                std::string id = std::to_string(::getpid()) + "-" + std::to_string(f) + "-" + std::to_string(n);
                int s = c.post("/v1/register",
                               json{{"email", "flood" + id + "@bench.example"}, {"password", "bench-password"},
                                    {"require_both_username_and_email", false}}.dump(), "", body);
                // Only a lost connection ends the flood early. Replies with any status count as
                // sent, and those with 503 also as shed.
                if (s < 0) break;
                ++floodSent;
                if (s == 503) ++floodShed;
            }
        });
    std::mutex m;
    std::vector<double> latencies;
    auto deadline = Clk::now() + std::chrono::duration_cast<Clk::duration>(std::chrono::duration<double>(seconds));
    auto t0 = Clk::now();
    std::vector<std::thread> th;
    for (int i = 0; i < connections; ++i)
        th.emplace_back([&, i] {
            Conn c(port);
            // The seed depends only on the thread's index, so each thread repeats the same random
            // sequence from run to run.
            std::mt19937_64 rng(static_cast<uint64_t>(i) * 7919u + 1);
            std::vector<double> mine;
            std::string body;
            int64_t value = 0;
            // fetch_add hands out each number once, so with 20000 requests only the claims 0 to
            // 19999 go ahead, whichever threads make them. The deadline is checked between
            // requests; one already under way is completed.
            while (issued.fetch_add(1) < requests && Clk::now() < deadline) {
                std::string path, payload, ticket = tickets[static_cast<std::size_t>(i)];
                if (scenario == "leaderboard") {
                    // The top 20 (what the game asks) or a random page anywhere in the board.
                    bool deepPage = static_cast<double>(rng() % 1000000) / 1e6 < deep;
                    int64_t start = deepPage ? static_cast<int64_t>(rng() % static_cast<uint64_t>(boardSize)) : 0;
                    path = "/v1/leaderboard";
                    payload = json{{"statistic", statistic}, {"start_position", start}, {"max_results", 20}}.dump();
                } else if (scenario == "rank" || scenario == "around") {
                    // A random seeded player (ids as seed-leaderboard makes them), anywhere on the board.
                    char id[32];
                    // Pads to 15 upper-case hex digits: player 255 becomes "B0000000000000FF".
                    std::snprintf(id, sizeof id, "B%015llX",
                                  static_cast<unsigned long long>(rng() % static_cast<uint64_t>(boardSize)));
                    path = "/v1/leaderboard/" + scenario;
                    payload = json{{"statistic", statistic}, {"player_id", id}, {"max_results", 11}}.dump();
                } else if (scenario == "update") {
                    path = "/v1/statistics/update";
                    // The prefix keeps these writes apart from the statistic that the reading
                    // scenarios query. The value rises by one per request, so a thread does not
                    // send the same one twice.
                    payload = json{{"statistics", {{{"name", "Bench" + statistic}, {"value", ++value}}}}}.dump();
                } else {
                    path = "/v1/login";
                    payload = json{{"email", emails[static_cast<std::size_t>(i)]}, {"password", "bench-password"}}.dump();
                    // An empty ticket makes post() leave out the Authorization header.
                    ticket.clear();
                }
                // The clock starts after the payload is built, so only sending, waiting and
                // receiving are measured.
                auto a = Clk::now();
                int s = c.post(path, payload, ticket, body);
                double ms = std::chrono::duration<double, std::milli>(Clk::now() - a).count();
                if (s != 200) {
                    ++errors;
                    lastErrorStatus = s;
                    // A lost connection ends this thread without a latency entry. Other replies
                    // that are not 200 count as errors, yet their latency is kept.
                    if (s < 0) break;
                }
                mine.push_back(ms);
            }
            // Merging once at the end keeps the lock out of the timed loop.
            std::lock_guard lock(m);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    for (auto& t : th) t.join();
    // Must come before joining the flood threads, whose loops end only when this turns false.
    measuring = false;
    for (auto& t : flooders) t.join();
    double elapsed = std::chrono::duration<double>(Clk::now() - t0).count();
    double p50 = pct(latencies, 0.50), p99 = pct(latencies, 0.99);
    // The label may change only now: the measured threads read `scenario` by reference and have
    // all been joined.
    if (scenario == "leaderboard") scenario += deep > 0 ? "-deep" : "-top20";
    if (flood > 0)
        std::printf("flood: %d connections sent %ld registrations, %ld shed with 503\n", flood, floodSent.load(),
                    floodShed.load());
    std::printf("scenario=%s connections=%d requests=%zu errors=%ld seconds=%.2f rps=%.0f p50_ms=%.2f p99_ms=%.2f\n",
                scenario.c_str(), connections, latencies.size(), errors.load(), elapsed,
                static_cast<double>(latencies.size()) / elapsed, p50, p99);
    // A last status of -1 stands for a lost connection rather than an HTTP reply.
    if (errors.load() > 0) std::printf("   errors: last status %d\n", lastErrorStatus.load());
    return errors.load() == 0 ? 0 : 1;
}
