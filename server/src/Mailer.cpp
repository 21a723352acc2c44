/*
 * Delivers plain-text e-mail in one of two ways, chosen once by makeMailer(): with an SMTP URL
 * configured, libcurl hands the message to that relay, else it becomes a file in the outbox
 * folder. Both ways build the same text through message() and throw when delivery fails. The
 * mailers keep just their settings between calls, so each send() stands on its own.
 */
#include "Mailer.h"

#include "Config.h"
#include "Crypto.h"

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace corvalis::server {

namespace {

std::string message(const std::string& from, const std::string& to, const std::string& subject,
                    const std::string& body) {
    std::time_t t = std::time(nullptr);
    char date[64];
    std::tm tm{};
    // The header ends in +0000, so the time must be UTC; gmtime_r fills a local buffer where
    // gmtime would share one between threads.
    gmtime_r(&t, &tm);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    std::string id = toHex(randomBytes(12));
    return "Date: " + std::string(date) + "\r\nFrom: " + from + "\r\nTo: " + to + "\r\nSubject: " +
           subject + "\r\nMessage-ID: <" + id + "@corvalis-server>\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
           body + "\r\n";
}

class OutboxMailer final : public Mailer {
public:
    OutboxMailer(std::filesystem::path dir, std::string from) : dir_(std::move(dir)), from_(std::move(from)) {}
    void send(const std::string& to, const std::string& subject, const std::string& body) override {
        // The result is true only when the folder was made just now, so the permissions of an
        // existing outbox stay as its owner set them.
        if (std::filesystem::create_directories(dir_))
            std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
        // The time puts the files in order of sending, and the random part keeps two messages of
        // the same millisecond apart.
        std::string name = std::to_string(ms) + "-" + toHex(randomBytes(6));
        auto tmp = dir_ / (name + ".tmp");
        {
            std::ofstream f(tmp, std::ios::binary);
            f << message(from_, to, subject, body);
            // Flushing here brings a full disk to light before the test; the destructor would
            // swallow the error.
            f.flush();
            if (!f) throw std::runtime_error("cannot write to the outbox");
        }
        // The message gets its .eml name after it is complete and closed, so a program watching
        // for that ending never reads half of one.
        std::filesystem::rename(tmp, dir_ / (name + ".eml"));
    }

private:
    std::filesystem::path dir_;
    std::string from_;
};

class SmtpMailer final : public Mailer {
public:
    explicit SmtpMailer(const Config& c)
        : url_(c.smtpUrl), user_(c.smtpUser), password_(c.smtpPassword), from_(c.mailFrom),
          requireTls_(c.smtpTls != "none") {}

    void send(const std::string& to, const std::string& subject, const std::string& body) override {
        std::string payload = message(from_, to, subject, body);
        // How far libcurl has read into the payload. It gets a bare pointer to this, so both must
        // live until curl_easy_perform() returns.
        struct Reader {
            const std::string* data;
            std::size_t pos = 0;
        } reader{&payload};
        CURL* curl = curl_easy_init();
        if (!curl) throw std::runtime_error("curl_easy_init failed");
        curl_slist* rcpt = curl_slist_append(nullptr, ("<" + to + ">").c_str());
        std::string fromAngle = "<" + from_ + ">";
        curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
        if (!user_.empty()) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, user_.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
        }
        // The relay password and the reset link never travel in clear unless configured so.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(requireTls_ ? CURLUSESSL_ALL : CURLUSESSL_NONE));
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, fromAngle.c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_READDATA, &reader);
        // The plus turns the lambda into a plain function pointer, which a variadic call needs.
        // With 20000 bytes to send and room for 16384, the calls return 16384, then 3616, then 0,
        // which ends the message.
        curl_easy_setopt(curl, CURLOPT_READFUNCTION,
                         +[](char* buf, std::size_t size, std::size_t n, void* ud) -> std::size_t {
                             auto* r = static_cast<Reader*>(ud);
                             std::size_t left = r->data->size() - r->pos;
                             std::size_t k = std::min(left, size * n);
                             std::memcpy(buf, r->data->data() + r->pos, k);
                             r->pos += k;
                             return k;
                         });
        CURLcode rc = curl_easy_perform(curl);
        // libcurl does not copy the recipient list, so it is freed after the transfer, and before
        // the throw so that a failure leaks nothing.
        curl_slist_free_all(rcpt);
        curl_easy_cleanup(curl);
        if (rc != CURLE_OK) throw std::runtime_error(std::string("smtp: ") + curl_easy_strerror(rc));
    }

private:
    std::string url_, user_, password_, from_;
    bool requireTls_;
};

} // namespace

std::unique_ptr<Mailer> makeMailer(const Config& c) {
    if (c.smtpUrl.empty()) return std::make_unique<OutboxMailer>(c.resolve(c.outbox), c.mailFrom);
    return std::make_unique<SmtpMailer>(c);
}

} // namespace corvalis::server
