/*
 * Serves HTTP or HTTPS on Boost.Asio and Beast and hands the parsed requests to the Service. An
 * accept loop admits connections under a total cap and a per-address share; a session then reads,
 * dispatches and answers its requests one after another on its own strand. Short calls may run on
 * the I/O thread, the others go through a bounded worker pool whose answers are posted back to the
 * strand. Impl holds the state the sessions share: registry, log, pool and stop flag. Call
 * listen() before run(), which blocks until a signal or requestStop() and then drains the
 * sessions.
 */
#include "HttpServer.h"

#include "Address.h"

#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <openssl/ssl.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>

namespace corvalis::server {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using Clk = std::chrono::steady_clock;

// One line per request, never a header or a body: no ticket or password reaches it.
// Lines go through a bounded queue to one writer thread, so a reader that stops draining
// the pipe (or a slow disk) never holds up a request: when the queue is full the line is
// dropped and counted.
class AccessLog {
public:
    // An empty target turns the log off: fd_ stays -1, no thread starts, and write() and the
    // destructor return at once. "-" means standard output, which is never closed here because
    // owned_ stays false.
    AccessLog(const std::string& target, std::size_t maxQueue, std::atomic<uint64_t>& dropped)
        : max_(std::max<std::size_t>(1, maxQueue)), dropped_(dropped) {
        if (target.empty()) return;
        if (target == "-") {
            fd_ = STDOUT_FILENO;
        } else {
            fd_ = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            owned_ = fd_ >= 0;
            if (fd_ < 0) throw ConfigError("cannot open the access log " + target);
        }
        // Started last, so a failed open throws before there is a thread to join.
        writer_ = std::thread([this] { drain(); });
    }
    // Joins the writer, which empties the queue first. The descriptor is closed after the join
    // because drain() still writes to it until then.
    ~AccessLog() {
        if (fd_ < 0) return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_one();
        writer_.join();
        if (owned_) ::close(fd_);
    }
    // Formats the line on the calling thread and queues it; the mutex is held just for the push,
    // never for formatting or output.
    void write(const std::string& remote, const std::string& method, const std::string& path, int status,
               int code, double ms, std::size_t bytes) {
        if (fd_ < 0) return;
        auto now = std::chrono::system_clock::now();
        std::time_t t = std::chrono::system_clock::to_time_t(now);
        int millis = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char ts[32];
        std::strftime(ts, sizeof ts, "%Y-%m-%dT%H:%M:%S", &tm);
        // The path comes from the client. Control characters and spaces become '?', so it cannot
        // start a new log line or shift the fields: "/a b" is logged as "/a?b". Cutting it at 200
        // characters bounds the line.
        std::string safePath;
        for (char c : path.substr(0, std::min<std::size_t>(path.size(), 200)))
            safePath.push_back(static_cast<unsigned char>(c) < 0x21 || c == 0x7f ? '?' : c);
        char line[512];
        int n = std::snprintf(line, sizeof line, "%s.%03dZ %s \"%s %s\" %d %d %.1fms %zuB\n", ts, millis,
                              remote.c_str(), method.c_str(), safePath.c_str(), status, code, ms, bytes);
        if (n <= 0) return;
        {
            std::lock_guard lock(mutex_);
            if (queue_.size() >= max_) {
                ++dropped_;
                return;
            }
            // snprintf returns the length the full text would have had, which can exceed the
            // buffer; the clamp keeps the copy within what was really written.
            queue_.emplace_back(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
        }
        cv_.notify_one();
    }

private:
    static constexpr int kGiveUpAtStopMs = 1000;

    // Takes one line at a time and writes it with the mutex released, so callers can go on
    // queueing while the output is slow. It ends when the queue is empty and a stop was asked for,
    // hence queued lines still get their turn at the stop.
    void drain() {
        for (;;) {
            std::string line;
            bool stopping;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                line = std::move(queue_.front());
                queue_.pop_front();
                stopping = stopping_;
            }
            if (!writeAll(line, stopping)) {
                // The reader is gone for good at the stop: what is left is dropped.
                std::lock_guard lock(mutex_);
                // The extra one is the line in hand, already taken off the queue. A write error
                // while serving comes here too; the loop then goes on with the lines queued later.
                dropped_ += queue_.size() + 1;
                queue_.clear();
            }
        }
    }

    // Waits for room while serving; at the stop gives up after kGiveUpAtStopMs.
    bool writeAll(const std::string& line, bool stopping) {
        std::size_t off = 0;
        while (off < line.size()) {
            pollfd p{fd_, POLLOUT, 0};
            // While serving, the poll wakes five times a second to look at stopping_ again.
            // Without that, a reader that never drains the pipe would keep this thread here and
            // the destructor's join would hang.
            int ready = ::poll(&p, 1, stopping ? kGiveUpAtStopMs : 200);
            if (ready == 0) {
                if (stopping) return false;
                std::lock_guard lock(mutex_);
                stopping = stopping_;
                continue;
            }
            if (ready < 0 && errno == EINTR) continue;
            ssize_t n = ::write(fd_, line.data() + off, line.size() - off);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return false;
            // A pipe may take part of the line; the loop goes on from the offset, so the rest
            // follows without repeating bytes.
            off += static_cast<std::size_t>(n);
        }
        return true;
    }

    int fd_ = -1;
    bool owned_ = false;
    std::size_t max_;
    std::atomic<uint64_t>& dropped_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::string> queue_;
    bool stopping_ = false;
    std::thread writer_;
};

// A fixed set of threads with a bounded queue; submit() refuses when the queue is full.
class WorkerPool {
public:
    // Thread count and queue length are both raised to at least 1, so a zero or negative setting
    // still gives a pool that can run a task.
    WorkerPool(int threads, int maxQueue) : max_(static_cast<std::size_t>(std::max(1, maxQueue))) {
        for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { loop(); });
    }
    ~WorkerPool() { stop(); }
    // Never blocks for room: false means the pool is stopping or max_ tasks already wait, and the
    // task was not taken. Tasks already running do not count towards max_.
    bool submit(std::function<void()> f) {
        std::lock_guard lock(m_);
        if (stopping_ || q_.size() >= max_) return false;
        q_.push_back(std::move(f));
        cv_.notify_one();
        return true;
    }
    // Runs what is still queued, then joins. A second call finds no threads and returns, which
    // lets the destructor follow the explicit stop in run(). It must not be called from a task,
    // since a thread cannot join itself.
    void stop() {
        {
            std::lock_guard lock(m_);
            if (stopping_ && threads_.empty()) return;
            stopping_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_) t.join();
        threads_.clear();
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> f;
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [&] { return stopping_ || !q_.empty(); });
                // The wait ended with nothing queued, so this is the stop; with tasks left the
                // thread carries on even though stopping_ is set.
                if (q_.empty()) return;
                f = std::move(q_.front());
                q_.pop_front();
            }
            f();
        }
    }
    std::size_t max_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> q_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

// Gives plain and TLS sessions, two instances of one template, a common type, so that one registry
// can hold both and the shutdown can reach them.
class SessionBase {
public:
    virtual ~SessionBase() = default;
    virtual void shutdownIfIdle() = 0;
};

// State shared by the accept loop, the sessions and the thread in run(). Members are destroyed in
// reverse order, so the io_context goes first and the handlers it still holds can use the
// registry, log, pool and TLS context while they are torn down.
struct HttpServer::Impl {
    const Config& cfg;
    Service& service;
    std::atomic<bool> stopping{false};
    std::mutex stopMutex;
    std::condition_variable stopCv;
    bool stopRequested = false;

    // Declared before the io_context: sessions still queued in it deregister on its destruction.
    std::mutex sessionsMutex;
    // Weak pointers: the registry must not keep a session alive. A session lives through the
    // handlers that hold it, and its destructor removes the entry.
    std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions;
    std::unordered_map<std::string, int> perAddress; // open connections per source key
    std::condition_variable sessionsCv;
    // Sessions registered when the stop began; run() works out from it how many finished during
    // the drain.
    std::size_t openAtStop = 0;
    std::unique_ptr<AccessLog> log;
    std::unique_ptr<WorkerPool> pool;
    // Calls running on I/O threads: at most all of them but one, which stays free for the network.
    std::atomic<int> ioCalls{0};
    int maxIoCalls = 0;
    // Takes a slot for a call on the I/O thread, or returns false when all are in use. A failed
    // exchange reloads n, so the limit is checked again against the fresh value. On true the
    // caller must decrement ioCalls after the call.
    bool enterIoCall() {
        int n = ioCalls.load();
        while (n < maxIoCalls)
            if (ioCalls.compare_exchange_weak(n, n + 1)) return true;
        return false;
    }
    // Empty when TLS is off; accept() chooses the session type by it.
    std::optional<ssl::context> tlsCtx;

    net::io_context ioc;
    // Keeps ioc.run() from returning at moments when no operation is pending.
    net::executor_work_guard<net::io_context::executor_type> guard{ioc.get_executor()};
    tcp::acceptor acceptor{ioc};
    net::signal_set signals{ioc, SIGTERM, SIGINT};
    net::steady_timer acceptRetry{ioc};
    int maxConnections = 0; // the configured cap, lowered to what the file limit allows
    std::vector<Network> trustedProxies;
    // Zero means that the last accept succeeded; acceptFailed() uses this to tell the first
    // failure of a run from the later ones.
    std::chrono::milliseconds acceptBackoff{0};

    Impl(const Config& c, Service& s) : cfg(c), service(s) {}

    void accept();
    void acceptFailed(const beast::error_code& ec);
    void beginShutdown();
    // False when the cap or the address's share is reached: the caller closes the socket.
    bool admit(const std::string& key) {
        std::lock_guard lock(sessionsMutex);
        if (static_cast<int>(sessions.size()) >= maxConnections) return false;
        int& n = perAddress[key];
        if (n >= cfg.maxConnectionsPerAddress) return false;
        ++n;
        return true;
    }
    void add(const std::shared_ptr<SessionBase>& s) {
        std::lock_guard lock(sessionsMutex);
        sessions.emplace(s.get(), s);
    }
    // Runs from the Session destructor. The address entry is erased when its count reaches zero,
    // so the map does not grow with addresses that have left. The notification wakes run(), which
    // waits for the registry to empty.
    void remove(SessionBase* s, const std::string& key) {
        std::lock_guard lock(sessionsMutex);
        sessions.erase(s);
        if (auto it = perAddress.find(key); it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
        sessionsCv.notify_all();
    }
    std::size_t sessionCount() {
        std::lock_guard lock(sessionsMutex);
        return sessions.size();
    }
};

namespace {

const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// Method and path (no query) of what looks like an HTTP request line, else "-" and "-".
std::pair<std::string, std::string> methodAndPath(std::string_view head) {
    std::string_view line = head.substr(0, head.find_first_of("\r\n"));
    std::size_t space = line.find(' ');
    std::string_view method = line.substr(0, space);
    bool isMethod = !method.empty() && method.size() <= 16 &&
                    std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!isMethod || space == std::string_view::npos)
        return {"-", "-"};
    std::string_view target = line.substr(space + 1);
    return {std::string(method), std::string(target.substr(0, target.find_first_of(" ?")))};
}

// One connection, over a plain or a TLS stream. Its handlers run on the strand its socket was
// accepted with, so the members need no lock. Pending handlers hold a shared pointer to the
// session; when the last one is gone the destructor deregisters it. The cycle is readRequest(),
// onRead() until the message is complete, process(), write(), and back to readRequest() if the
// connection is kept.
template <class Stream>
class Session final : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    Session(HttpServer::Impl& server, Stream stream, std::string remote, std::string sourceKey)
        : server_(server), stream_(std::move(stream)), remote_(std::move(remote)), sourceKey_(std::move(sourceKey)),
          buffer_(static_cast<std::size_t>(server.cfg.headerLimit + server.cfg.bodyLimit + 8192)),
          firstDeadline_(Clk::now() + std::chrono::milliseconds(server.cfg.readTimeoutMs)) {}
    ~Session() override { server_.remove(this, sourceKey_); }

    void start() {
        if constexpr (isTls) {
            // A TLS client opens with a handshake record; anything else is most likely plain
            // HTTP sent to the https port, which gets an answer saying so instead of silence.
            lowest().expires_at(firstDeadline_);
            waitingFirstByte_ = true; // a shutdown closes it like an idle connection
            // prepare() throws when asked for more than the buffer may hold, so the read size is
            // capped by max_size() for very small limits.
            lowest().async_read_some(buffer_.prepare(std::min(kFirstReadBytes, buffer_.max_size())),
                                     [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                                         self->waitingFirstByte_ = false;
                                         if (ec)
                                             return self->closeNow();
                                         self->buffer_.commit(n);
                                         if (self->firstByte() != kTlsHandshakeRecord)
                                             return self->refusePlainHttp();
                                         self->handshake();
                                     });
        } else {
            readRequest();
        }
    }

    // Called from outside the strand, so the check is posted to it. Cancelling makes the pending
    // read fail with operation_aborted, and its handler closes the socket. A session in the middle
    // of a request is left alone and ends after its answer.
    void shutdownIfIdle() override {
        net::post(stream_.get_executor(), [self = this->shared_from_this()] {
            beast::error_code ec;
            if (self->waitingFirstByte_ && !self->requestArrived()) lowestSocket(self->stream_).cancel(ec);
        });
    }

private:
    static constexpr bool isTls = !std::is_same_v<Stream, beast::tcp_stream>;

    static constexpr std::size_t kFirstReadBytes = 16 * 1024;
    static constexpr unsigned char kTlsHandshakeRecord = 0x16;

    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

    // Bytes of a next request already here (read, in the TLS layer or in the socket): a
    // drain answers that request before it closes the connection.
    bool requestArrived() {
        if (buffer_.size() > 0) return true;
        if constexpr (isTls) {
            if (SSL_pending(stream_.native_handle()) > 0) return true;
        }
        beast::error_code ec;
        return lowestSocket(stream_).available(ec) > 0 && !ec;
    }

    unsigned char firstByte() const { return *static_cast<const unsigned char*>(buffer_.data().data()); }

    // Passes the bytes start() has already read to the TLS layer. They are gone from the socket,
    // so without them the handshake would wait for a client hello that never comes. The deadline
    // set in start() still runs, so handshake and first request share one time-out.
    void handshake() {
        stream_.async_handshake(ssl::stream_base::server, buffer_.data(),
                                [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                                    // The buffer holds decrypted bytes only from here on.
                                    self->buffer_.consume(self->buffer_.size());
                                    if (ec)
                                        return self->closeNow();
                                    self->readRequest();
                                });
    }

    // No TLS session exists here, so the answer is built by hand and written to the TCP layer
    // below the TLS stream.
    void refusePlainHttp() {
        auto head = static_cast<const char*>(buffer_.data().data());
        std::tie(method_, path_) = methodAndPath(std::string_view(head, buffer_.size()));
        buffer_.consume(buffer_.size());
        Response r = errorResponse(400, codes::Generic, "InvalidRequest",
                                   "this port speaks HTTPS only: use an https:// address");
        server_.log->write(remote_, method_, path_, r.status, r.errorCode, 0.0, r.body.size());
        // A member, not a local: async_write refers to these bytes until it completes, after this
        // function has returned.
        plainAnswer_ =
            "HTTP/1.1 400 Bad Request\r\nServer: corvalis-server\r\nContent-Type: application/json\r\n"
            "Content-Length: " +
            std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n" + r.body;
        lowest().expires_after(std::chrono::milliseconds(server_.cfg.writeTimeoutMs));
        net::async_write(lowest(), net::buffer(plainAnswer_),
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec)
                                 return self->closeNow();
                             self->lingerThenClose();
                         });
    }

    // Reads what the client still sends until it closes (at most two seconds), so that the
    // close does not reset the connection before the client has read the answer.
    void lingerThenClose() {
        beast::error_code ec;
        lowestSocket(stream_).shutdown(tcp::socket::shutdown_send, ec);
        lowest().expires_after(std::chrono::seconds(2));
        discardUntilClosed();
    }

    // The two-second limit is set once by the caller and not renewed here, so a client that keeps
    // sending cannot stretch it. The bytes are never committed, so each read reuses the same space
    // and the buffer does not grow.
    void discardUntilClosed() {
        lowest().async_read_some(buffer_.prepare(4096),
                                 [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                                     if (ec)
                                         return self->closeNow();
                                     self->discardUntilClosed();
                                 });
    }
    static tcp::socket& lowestSocket(Stream& s) { return beast::get_lowest_layer(s).socket(); }

    // Starts the next request with a fresh parser, as a Beast parser handles one message. Bytes
    // left in buffer_ belong to a request sent ahead, so its clock starts at once; otherwise the
    // connection counts as idle until the first byte.
    void readRequest() {
        if (server_.stopping && !requestArrived()) return close();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.cfg.headerLimit));
        parser_->body_limit(static_cast<std::uint64_t>(server_.cfg.bodyLimit));
        sentContinue_ = false;
        if (buffer_.size() == 0) {
            waitingFirstByte_ = true;
            // Until its first request is in, a connection gets the read time-out from its
            // start: idle sockets that never ask anything must not hold a slot for long.
            if (served_ == 0) lowest().expires_at(firstDeadline_);
            else lowest().expires_after(std::chrono::milliseconds(server_.cfg.idleTimeoutMs));
        } else {
            startRequestClock();
        }
        readSome();
    }

    // Sets one deadline for the whole request, so sending a byte now and then does not extend it.
    // The first request is also held to the connection's own limit: with a read time-out of 10 s
    // and first bytes after 8 s, the deadline is 10 s from the connection's start, not 18 s.
    void startRequestClock() {
        waitingFirstByte_ = false;
        started_ = Clk::now();
        deadline_ = started_ + std::chrono::milliseconds(server_.cfg.readTimeoutMs);
        if (served_ == 0) deadline_ = std::min(deadline_, firstDeadline_);
        lowest().expires_at(deadline_);
    }

    void readSome() {
        http::async_read_some(stream_, buffer_, *parser_,
                              [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                                  self->onRead(ec, n);
                              });
    }

    // Decides after each read whether to answer an error, close, process or read on. The size
    // errors and the ordinary ways a connection ends are sorted out first, because whatever error
    // remains is treated as a malformed request.
    void onRead(beast::error_code ec, std::size_t) {
        if (ec == http::error::header_limit)
            return fail(431, "HeadersTooLarge", "the request headers exceed the limit");
        if (ec == http::error::body_limit)
            return fail(413, "PayloadTooLarge", "the request body exceeds the limit");
        if (ec == http::error::end_of_stream || ec == net::error::operation_aborted ||
            ec == beast::error::timeout || ec == net::error::eof || ec == net::error::connection_reset)
            return closeNow();
        if (ec == beast::http::error::buffer_overflow)
            return fail(413, "PayloadTooLarge", "the request exceeds the limit");
        if (ec) {
            // An error answer goes out if part of a request had come; a connection that failed
            // while idle is closed without one.
            if (!waitingFirstByte_ || parser_->got_some())
                return fail(400, "InvalidRequest", "malformed HTTP request");
            return closeNow();
        }
        if (waitingFirstByte_) startRequestClock();
        if (parser_->is_done()) return process();
        // A client that sent "Expect: 100-continue" may hold its body back until it gets this
        // interim answer. It is sent once per request, and not at all when the body is already in,
        // since a complete message has gone to process() above.
        if (parser_->is_header_done() && !sentContinue_) {
            sentContinue_ = true;
            auto& h = parser_->get();
            auto it = h.find(http::field::expect);
            if (it != h.end() && beast::iequals(it->value(), "100-continue")) {
                return net::async_write(stream_, net::buffer(kContinue),
                                        [self = this->shared_from_this()](beast::error_code e, std::size_t) {
                                            if (e) return self->closeNow();
                                            // The same deadline as before: asking for the interim
                                            // answer wins the client no extra time.
                                            self->lowest().expires_at(self->deadline_);
                                            self->readSome();
                                        });
            }
        }
        readSome();
    }

    // Turns the parsed message into a Request and gets it answered, on this thread or on a worker.
    // No read is started meanwhile, so the answers of one connection keep the order of its
    // requests.
    void process() {
        auto req = parser_->release();
        parser_.reset();
        keepAlive_ = req.keep_alive();
        Request r;
        r.method = std::string(req.method_string());
        r.target = std::string(req.target());
        // X-Authorization is read just when there is no Authorization header; with both present
        // the standard one wins.
        if (auto it = req.find(http::field::authorization); it != req.end()) r.authorization = std::string(it->value());
        else if (auto x = req.find("X-Authorization"); x != req.end()) r.authorization = std::string(x->value());
        if (auto it = req.find(http::field::content_type); it != req.end()) r.contentType = std::string(it->value());
        r.remoteAddress = remote_;
        if (server_.cfg.trustForwardedFor) {
            // Every proxy appends: only the entries our proxies wrote can be believed.
            std::string chain;
            for (auto [it, end] = req.equal_range("X-Forwarded-For"); it != end; ++it)
                chain += (chain.empty() ? "" : ",") + std::string(it->value());
            r.remoteAddress = forwardedClient(remote_, chain, server_.trustedProxies);
        }
        r.body = std::move(req.body());
        method_ = r.method;
        path_ = r.target.substr(0, r.target.find('?'));
        // The stream has no operation pending during the call; write() sets a new time limit for
        // the answer.
        lowest().expires_never();
        // A call that waits only for the store runs here when an I/O thread can be spared: a
        // worker would cost two hand-offs, a wake-up each, a good part of a short call.
        if (!server_.service.mayWaitLong(r) && server_.enterIoCall()) {
            Response res = server_.service.handle(r);
            --server_.ioCalls;
            return write(std::move(res));
        }
        auto self = this->shared_from_this();
        // std::function needs a copyable task; sharing the request means that copying the task
        // does not copy the body.
        auto shared = std::make_shared<Request>(std::move(r));
        bool queued = server_.pool->submit([self, shared] {
            const Request& r = *shared;
            Response res = self->server_.service.handle(r);
            // The worker must not touch the stream itself, so the answer goes back to the strand
            // and is written there.
            net::post(self->stream_.get_executor(),
                      [self, res = std::move(res)]() mutable { self->write(std::move(res)); });
        });
        // Just this request is refused: keepAlive_ is unchanged, so the client can use the same
        // connection again.
        if (!queued)
            write(errorResponse(503, codes::ServiceUnavailable, "ServiceUnavailable", "the server is overloaded"));
    }

    // Answers a request that could not be read in full. The connection is not kept, because after
    // a broken or oversized message it is unknown where the next one begins. Method and path are
    // logged if the headers were complete, otherwise as "-".
    void fail(int status, const char* name, const char* message) {
        keepAlive_ = false;
        method_ = parser_ && parser_->is_header_done() ? std::string(parser_->get().method_string()) : "-";
        path_ = parser_ && parser_->is_header_done() ? std::string(parser_->get().target()) : "-";
        path_ = path_.substr(0, path_.find('?'));
        // If the first read failed, the request clock never started; without this the logged
        // duration would count from the clock's epoch.
        if (started_ == Clk::time_point{}) started_ = Clk::now();
        write(errorResponse(status, codes::Generic, name, message));
    }

    // Sends the answer and writes the log line just before it, so the logged time covers reading
    // and handling but not sending. The response is a member because async_write refers to it
    // until it completes.
    void write(Response r) {
        res_ = {};
        res_.version(11);
        res_.result(static_cast<http::status>(r.status));
        res_.set(http::field::server, "corvalis-server");
        res_.set(http::field::content_type, r.contentType);
        res_.set(http::field::cache_control, "no-store");
        if (r.retryAfterSeconds > 0) res_.set(http::field::retry_after, std::to_string(r.retryAfterSeconds));
        // During a shutdown the connection is kept just for a request that has already arrived;
        // otherwise the client is told with this answer that it closes.
        res_.keep_alive(keepAlive_ && (!server_.stopping || requestArrived()));
        res_.body() = std::move(r.body);
        res_.prepare_payload();
        if (method_ == "HEAD") { // the length of the GET answer, no body
            auto length = res_.body().size();
            res_.body().clear();
            res_.content_length(length);
        }
        double ms = std::chrono::duration<double, std::milli>(Clk::now() - started_).count();
        server_.log->write(remote_, method_, path_, r.status, r.errorCode, ms, res_.body().size());
        lowest().expires_after(std::chrono::milliseconds(server_.cfg.writeTimeoutMs));
        http::async_write(stream_, res_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->closeNow();
            if (!self->res_.keep_alive()) return self->close();
            // From here on idle waits use the idle time-out instead of the connection's first
            // deadline.
            ++self->served_;
            self->started_ = {};
            self->readRequest();
        });
    }

    // The orderly end: TLS sends its closing alert and waits at most two seconds for the peer,
    // plain TCP ends the sending side first.
    void close() {
        if constexpr (isTls) {
            lowest().expires_after(std::chrono::seconds(2));
            stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) { self->closeNow(); });
        } else {
            beast::error_code ec;
            lowestSocket(stream_).shutdown(tcp::socket::shutdown_send, ec);
            closeNow();
        }
    }

    // Closes the socket but does not delete the session. That happens when the last handler
    // holding it returns, and the destructor then frees its place in the registry.
    void closeNow() {
        beast::error_code ec;
        lowestSocket(stream_).close(ec);
    }

    HttpServer::Impl& server_;
    Stream stream_;
    std::string remote_;
    std::string sourceKey_;
    beast::flat_buffer buffer_;
    Clk::time_point firstDeadline_;
    std::size_t served_ = 0;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> res_;
    bool keepAlive_ = true;
    bool sentContinue_ = false;
    // True while the session waits for the first bytes of a connection or request;
    // shutdownIfIdle() may cancel the read just in this state.
    bool waitingFirstByte_ = false;
    Clk::time_point started_{};
    Clk::time_point deadline_{};
    std::string method_, path_;
    std::string plainAnswer_;
};

} // namespace

// Keeps one accept pending: the handler starts the next one when it is done with the socket. A new
// strand goes with the socket and becomes the executor of its session.
void HttpServer::Impl::accept() {
    acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
            return acceptFailed(ec);
        }
        acceptBackoff = std::chrono::milliseconds(0);
        if (stopping) return;
        beast::error_code e2;
        auto ep = socket.remote_endpoint(e2);
        // The peer can be gone before it is asked for its address; the connection is then handled
        // under "-".
        std::string remote = e2 ? "-" : ep.address().to_string();
        std::string key = sourceKey(remote);
        if (!admit(key)) {
            socket.close(e2);
            return accept();
        }
        socket.set_option(tcp::no_delay(true), e2);
        if (tlsCtx) {
            auto s = std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
                *this, beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *tlsCtx),
                remote, key);
            add(s);
            s->start();
        } else {
            auto s = std::make_shared<Session<beast::tcp_stream>>(*this, beast::tcp_stream(std::move(socket)),
                                                                  remote, key);
            add(s);
            s->start();
        }
        accept();
    });
}

// Out of descriptors (or another accept failure): the pending connection stays in the
// backlog, so accepting again at once would spin. Wait, doubling up to a second, and say so
// once per run of failures.
void HttpServer::Impl::acceptFailed(const beast::error_code& ec) {
    ++service.counters().acceptFailures;
    if (acceptBackoff.count() == 0) {
        std::cerr << "corvalis-server: accept failed (" << ec.message() << "); retrying with back-off" << std::endl;
        acceptBackoff = std::chrono::milliseconds(50);
    } else {
        acceptBackoff = std::min(acceptBackoff * 2, std::chrono::milliseconds(1000));
    }
    acceptRetry.expires_after(acceptBackoff);
    acceptRetry.async_wait([this](beast::error_code e) {
        if (!e && !stopping) accept();
    });
}

// Reached by a signal or by requestStop(). The exchange lets the first call through and makes
// later ones return, so openAtStop is recorded once.
void HttpServer::Impl::beginShutdown() {
    bool was = stopping.exchange(true);
    if (was) return;
    {
        std::lock_guard lock(sessionsMutex);
        openAtStop = sessions.size();
    }
    net::post(ioc, [this] {
        beast::error_code ec;
        acceptor.close(ec);
        acceptRetry.cancel();
        signals.cancel(ec);
        // Declared outside the lock on purpose. If one of these pointers turns out to be the last,
        // the session's destructor calls remove(), which takes sessionsMutex and would deadlock if
        // it were still held here.
        std::vector<std::shared_ptr<SessionBase>> live;
        {
            std::lock_guard lock(sessionsMutex);
            for (auto& [p, w] : sessions)
                if (auto s = w.lock()) live.push_back(std::move(s));
        }
        for (auto& s : live) s->shutdownIfIdle();
    });
    // The flag is set under the mutex run() waits with, so the wake-up cannot fall between its
    // check and its sleep.
    std::lock_guard lock(stopMutex);
    stopRequested = true;
    stopCv.notify_all();
}

namespace {

// max_connections, lowered so that the connections and the descriptors the server needs
// besides (database, log, hash helpers: reserved_files) fit in the file limit, which is
// first raised to its hard limit.
int connectionCap(const Config& c) {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return c.maxConnections;
    if (lim.rlim_cur < lim.rlim_max) {
        rlimit raised{lim.rlim_max, lim.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) lim = raised;
    }
    // RLIM_INFINITY is a marker, not a count, so it must be handled before the subtraction.
    if (lim.rlim_cur == RLIM_INFINITY) return c.maxConnections;
    long room = static_cast<long>(lim.rlim_cur) - c.reservedFiles;
    // With a limit of 1024, 64 reserved and 2000 configured, room is 960 and so is the cap. If the
    // reserve exceeds the limit, one connection is still allowed.
    int cap = static_cast<int>(std::clamp<long>(room, 1, c.maxConnections));
    if (cap < c.maxConnections)
        std::cerr << "corvalis-server: max_connections lowered to " << cap << " by the file limit (" << lim.rlim_cur
                  << " descriptors, " << c.reservedFiles << " reserved)" << std::endl;
    return cap;
}

} // namespace

// Prepares everything but the socket: TLS context, log, connection cap and pool. A certificate or
// key that cannot be loaded is reported as ConfigError, like a log that cannot be opened.
HttpServer::HttpServer(const Config& config, Service& service) : impl_(std::make_unique<Impl>(config, service)) {
    auto& c = impl_->cfg;
    if (c.tls) {
        impl_->tlsCtx.emplace(ssl::context::tls_server);
        auto& ctx = *impl_->tlsCtx;
        ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                        ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
        SSL_CTX_set_min_proto_version(ctx.native_handle(), TLS1_2_VERSION);
        try {
            ctx.use_certificate_chain_file(c.resolve(c.certificate).string());
            ctx.use_private_key_file(c.resolve(c.privateKey).string(), ssl::context::pem);
        } catch (const boost::system::system_error& e) {
            throw ConfigError("cannot load the TLS certificate or key: " + std::string(e.what()));
        }
    }
    impl_->log = std::make_unique<AccessLog>(
        c.accessLog.empty() || c.accessLog == "-" ? c.accessLog : c.resolve(c.accessLog).string(),
        static_cast<std::size_t>(c.accessLogQueue), impl_->service.counters().accessLogDropped);
    impl_->maxConnections = connectionCap(c);
    for (const auto& p : c.trustedProxies) impl_->trustedProxies.push_back(*parseNetwork(p));
    int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // By default two workers per core but at least four: 8 cores give 16, a single core gives 4.
    impl_->pool = std::make_unique<WorkerPool>(c.workers > 0 ? c.workers : std::max(4, cores * 2), c.maxQueue);
}

// Defined here because the unique_ptr must see the complete Impl to delete it.
HttpServer::~HttpServer() = default;

// Binds and listens without accepting yet; run() starts that. The port is read back from the
// socket, so with port 0 configured the caller learns the one the system chose. Failures throw.
uint16_t HttpServer::listen() {
    auto& i = *impl_;
    tcp::endpoint ep(net::ip::make_address(i.cfg.listen), static_cast<unsigned short>(i.cfg.port));
    i.acceptor.open(ep.protocol());
    i.acceptor.set_option(net::socket_base::reuse_address(true));
    i.acceptor.bind(ep);
    i.acceptor.listen(net::socket_base::max_listen_connections);
    return i.acceptor.local_endpoint().port();
}

void HttpServer::requestStop() { impl_->beginShutdown(); }

// Blocks the calling thread until a stop is asked for, gives the sessions shutdownGraceMs to
// finish, then stops the pool and the I/O threads and reports how the drain went.
HttpServer::DrainReport HttpServer::run() {
    auto& i = *impl_;
    i.signals.async_wait([&i](beast::error_code ec, int) {
        if (!ec) i.beginShutdown();
    });
    i.accept();
    int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int n = i.cfg.ioThreads > 0 ? i.cfg.ioThreads : std::min(cores, 8);
    // Set before the threads start, so they read it without a lock. With one I/O thread it is 0
    // and all calls go to the pool.
    i.maxIoCalls = n - 1;
    std::vector<std::thread> threads;
    for (int k = 0; k < n; ++k) threads.emplace_back([&i] { i.ioc.run(); });
    {
        std::unique_lock lock(i.stopMutex);
        i.stopCv.wait(lock, [&] { return i.stopRequested; });
    }
    // Drain: sessions finish their request in flight, idle ones were closed.
    DrainReport report;
    {
        std::unique_lock lock(i.sessionsMutex);
        i.sessionsCv.wait_for(lock, std::chrono::milliseconds(i.cfg.shutdownGraceMs),
                              [&] { return i.sessions.empty(); });
        report.cutOff = i.sessions.size();
        // A connection accepted just as the stop began may be missing from openAtStop, so cutOff
        // can be the larger number; the min keeps the unsigned subtraction from wrapping. With 5
        // open and 2 cut off, 3 finished.
        report.finished = i.openAtStop - std::min(i.openAtStop, report.cutOff);
    }
    // Workers post their answers to the io_context, so they are joined before it is stopped.
    // Sessions still open stay in its queue and are released when Impl is destroyed.
    i.pool->stop();
    i.guard.reset();
    i.ioc.stop();
    for (auto& t : threads) t.join();
    return report;
}

} // namespace corvalis::server
