/*
 * Carries HTTP requests on a worker thread that drives libcurl's multi interface. The frame thread
 * builds a Transfer in start() and queues it; the worker moves it into its own table, runs it and
 * queues the response for takeFinished(). The queues, the cancel list and the stop flag are shared
 * under one mutex, while the table of running transfers is the worker's alone and needs no lock.
 * Wake-ups cut the worker's sleep short whenever the frame thread has left it something to do.
 */
#include "platform/http/curl/CurlTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace platform {

namespace {

// The worker's longest sleep when nothing happens; a start, cancel or stop wakes it at once.
constexpr int kIdlePollMs = 1000;

// The static runs the global set-up once and keeps its result, so after a failure later transports
// throw too.
void initialiseCurlOnce() {
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK) {
        throw std::runtime_error("libcurl did not initialise");
    }
}

HttpFailure failureOf(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpFailure::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return HttpFailure::Tls;
    default:
        return HttpFailure::Connection;
    }
}

// One request on its way: the easy handle and what it reads and writes.
struct Transfer {
    HttpTransport::Id id = 0;
    HttpRequest request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    std::array<char, CURL_ERROR_SIZE> error{};

    Transfer() = default;
    // Not copyable: libcurl holds the addresses of this object, its request body and its error
    // buffer.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // The handle goes first, as it still refers to the header list and to this object's buffers.
    ~Transfer() {
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    static std::size_t write(char* data, std::size_t size, std::size_t count, void* self) {
        auto& transfer = *static_cast<Transfer*>(self);
        const std::size_t bytes = size * count;
        // The limit is on the whole body: with 100 bytes allowed and 90 held, a piece of 10 fits
        // and one of 11 ends the transfer.
        if (transfer.body.size() + bytes > transfer.maxBytes) {
            transfer.tooLarge = true;
            return 0; // ends the transfer with a write error
        }
        transfer.body.append(data, bytes);
        return bytes;
    }

    HttpResponse response(CURLcode code) const {
        HttpResponse response;
        // CURLE_OK means an answer arrived, whatever its status: a 404 passes here with its body
        // and no failure.
        if (code == CURLE_OK) {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
            response.body = body;
            return response;
        }
        // An oversized answer ends as a write error, which failureOf() would call Connection, so
        // the flag is asked first.
        response.failure = tooLarge ? HttpFailure::TooLarge : failureOf(code);
        response.error = curl_easy_strerror(code);
        if (error[0] != '\0') {
            response.error += std::string(": ") + error.data();
        }
        return response;
    }
};

} // namespace

struct CurlTransport::Worker {
    HttpSettings settings;
    CURLM* multi = nullptr;

    std::mutex mutex; // guards the four below, shared with the frame thread
    std::vector<std::unique_ptr<Transfer>> incoming;
    std::vector<Id> cancelled;
    std::vector<Finished> finished;
    bool stopping = false;

    std::unordered_map<Id, std::unique_ptr<Transfer>> running; // the worker thread's own
    std::thread thread;

    // Runs on the frame thread without the lock: it reads only the settings, which are filled in
    // before the worker starts.
    std::unique_ptr<Transfer> prepare(Id id, HttpRequest request) const {
        auto transfer = std::make_unique<Transfer>();
        transfer->id = id;
        transfer->request = std::move(request);
        transfer->maxBytes = settings.maxResponseBytes;
        transfer->easy = curl_easy_init();
        if (!transfer->easy) {
            throw std::runtime_error("libcurl could not make a request");
        }
        CURL* easy = transfer->easy;
        const HttpRequest& r = transfer->request;
        curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals for time-outs, which do not mix well with threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout.count()));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings.caFile.empty()) {
            // Only this file: the system's folder of certificates is not trusted besides.
            curl_easy_setopt(easy, CURLOPT_CAINFO, settings.caFile.c_str());
            curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        }
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "corvalis");
        if (r.method == HttpRequest::Method::Post) {
            // The explicit size lets a body contain NUL bytes. POSTFIELDS makes the request a POST
            // and does not copy the data, so the body has to live in the Transfer.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
        }
        for (const auto& header : r.headers) {
            transfer->headers = curl_slist_append(transfer->headers, header.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error.data());
        return transfer;
    }

    // The handle must leave the pool before its Transfer is destroyed. An id that is not running
    // is ignored.
    void drop(Id id) {
        const auto found = running.find(id);
        if (found != running.end()) {
            curl_multi_remove_handle(multi, found->second->easy);
            running.erase(found);
        }
    }

    // Takes what the frame thread asked for; false once it asks to stop.
    bool takeRequests() {
        std::vector<std::unique_ptr<Transfer>> starting;
        std::vector<Id> dropping;
        {
            std::lock_guard lock(mutex);
            if (stopping) {
                return false;
            }
            // Swapped out so that the libcurl calls below run without the lock.
            starting.swap(incoming);
            dropping.swap(cancelled);
        }
        for (auto& transfer : starting) {
            curl_multi_add_handle(multi, transfer->easy);
            running.emplace(transfer->id, std::move(transfer));
        }
        for (Id id : dropping) {
            drop(id);
        }
        return true;
    }

    void collectFinished() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // Copied now, because drop() removes the handle, which invalidates MESSAGE, and
            // destroys TRANSFER.
            const CURLcode code = message->data.result;
            if (!transfer) {
                continue;
            }
            HttpResponse response = transfer->response(code);
            const Id id = transfer->id;
            drop(id);
            std::lock_guard lock(mutex);
            // A cancel made since takeRequests() is still listed here; a later one finds the
            // answer in the finished queue and erases it there. Either way it is not delivered.
            if (std::find(cancelled.begin(), cancelled.end(), id) == cancelled.end()) {
                finished.emplace_back(id, std::move(response));
            }
        }
    }

    // Each round takes requests, moves data, collects what finished and sleeps until there is
    // network activity, a due timer or a wake-up. A wake-up sent before the poll still ends it at
    // once, so a request queued mid-round does not wait.
    void run() {
        while (takeRequests()) {
            int active = 0;
            curl_multi_perform(multi, &active);
            collectFinished();
            curl_multi_poll(multi, nullptr, 0, kIdlePollMs, nullptr);
        }
        for (auto& [id, transfer] : running) {
            curl_multi_remove_handle(multi, transfer->easy);
        }
        running.clear();
    }
};

CurlTransport::CurlTransport(HttpSettings settings) : worker_(std::make_unique<Worker>()) {
    initialiseCurlOnce();
    worker_->settings = std::move(settings);
    worker_->multi = curl_multi_init();
    if (!worker_->multi) {
        throw std::runtime_error("libcurl could not make its request pool");
    }
    // Started last, since the worker uses the settings and the pool from its first round.
    worker_->thread = std::thread([worker = worker_.get()] { worker->run(); });
}

CurlTransport::~CurlTransport() {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
    }
    curl_multi_wakeup(worker_->multi);
    // Joined before the pool is cleaned up, as the worker uses it until run() returns. Transfers
    // still in the incoming queue never entered the pool and are simply freed.
    worker_->thread.join();
    worker_->incoming.clear();
    curl_multi_cleanup(worker_->multi);
}

void CurlTransport::start(Id id, HttpRequest request) {
    auto transfer = worker_->prepare(id, std::move(request));
    // Leads collectFinished() from a finished handle back to its Transfer, whose address stays the
    // same while the unique_ptr moves between queues.
    curl_easy_setopt(transfer->easy, CURLOPT_PRIVATE, transfer.get());
    {
        std::lock_guard lock(worker_->mutex);
        worker_->incoming.push_back(std::move(transfer));
    }
    curl_multi_wakeup(worker_->multi);
}

// The request may be queued, running or finished. The queued and finished cases are settled here;
// a running one belongs to the worker, which drops it when it next reads the list.
void CurlTransport::cancel(Id id) {
    {
        std::lock_guard lock(worker_->mutex);
        auto& incoming = worker_->incoming;
        std::erase_if(incoming, [id](const auto& transfer) { return transfer->id == id; });
        std::erase_if(worker_->finished, [id](const Finished& done) { return done.first == id; });
        worker_->cancelled.push_back(id);
    }
    curl_multi_wakeup(worker_->multi);
}

std::vector<HttpTransport::Finished> CurlTransport::takeFinished() {
    std::vector<Finished> taken;
    std::lock_guard lock(worker_->mutex);
    taken.swap(worker_->finished);
    return taken;
}

} // namespace platform
