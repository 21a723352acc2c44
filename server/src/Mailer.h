#pragma once
// Sends the recovery e-mail: through an SMTP relay (libcurl) when one is configured, else
// into an outbox folder, one RFC 5322 file per message. send() throws on failure.

#include <filesystem>
#include <memory>
#include <string>

namespace corvalis::server {

struct Config;

class Mailer {
public:
    virtual ~Mailer() = default;
    virtual void send(const std::string& to, const std::string& subject, const std::string& body) = 0;
};

std::unique_ptr<Mailer> makeMailer(const Config& c);

} // namespace corvalis::server
