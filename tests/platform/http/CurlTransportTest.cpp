// The libcurl transport against a real corvalis-server over TLS on loopback.
#include "platform/http/curl/CurlTransport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Harness.h"
#include "platform/http/HttpClient.h"

using namespace std::chrono_literals;
using corvalis::test::runCommand;
using corvalis::test::serverBinary;
using corvalis::test::TempDir;
using platform::CurlTransport;
using platform::HttpClient;
using platform::HttpFailure;
using platform::HttpRequest;
using platform::HttpResponse;

// The harness serves SQLite here.
bool corvalis::test::usePostgres() { return false; }

namespace {

// A self-signed certificate and its key, as `init` makes them.
struct Certificate {
    TempDir dir;
    // The temporary folder already exists here, because members are built before the constructor
    // body runs. The command leaves the certificate and key in it under fixed names, which the two
    // methods below rely on.
    Certificate() {
        const auto made = runCommand({serverBinary(), "init", "--dir", dir.path.string(), "--port", "0"});
        // A constructor cannot use fatal assertions, so a failure is thrown with the command's
        // output and ends the test.
        if (made.exitCode != 0) throw std::runtime_error(made.output);
    }
    std::string file() const { return (dir.path / "cert.pem").string(); }
    std::string key() const { return (dir.path / "key.pem").string(); }
};

struct TlsServer {
    // Must stay ahead of the server: the server's settings are built from these paths. Destruction
    // runs in reverse, so the files outlast the server that uses them.
    Certificate certificate;
    // The paths carry their own quotes inside the value, while the switch is a bare word.
    corvalis::test::Server server{{{"tls.enabled", "true"},
                                   {"tls.certificate", "\"" + certificate.file() + "\""},
                                   {"tls.private_key", "\"" + certificate.key() + "\""}}};
    TlsServer() { server.start(); }
};

// A loopback port that takes connections into its backlog and never says a word.
class SilentListener {
public:
    SilentListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        // The port is left at zero, so the system picks a free one, and getsockname reads back
        // which. Tests running side by side therefore do not compete for a port.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // There is no accept call anywhere. The kernel completes the TCP connection from the
        // backlog, so a client connects and then waits for a TLS answer that does not come.
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 8) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("no loopback listener");
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { close(fd_); }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Delivers on this thread until the callback ran or WITHIN passed.
std::optional<HttpResponse> fetch(HttpClient& client, HttpRequest request, std::chrono::milliseconds within = 20s) {
    std::optional<HttpResponse> got;
    const auto frameThread = std::this_thread::get_id();
    // The handle is held until the function returns, because dropping it would cancel the request.
    // It is declared after the result that its callback writes to, so it is destroyed first.
    auto call = client.send(std::move(request), [&](const HttpResponse& r) {
        EXPECT_EQ(std::this_thread::get_id(), frameThread) << "callbacks run on the frame thread";
        got = r;
    });
    const auto deadline = std::chrono::steady_clock::now() + within;
    // Callbacks run inside deliver, so this loop stands in for the game's frames. If time runs
    // out, the result is empty, which callers check before looking inside.
    while (!got && std::chrono::steady_clock::now() < deadline) {
        client.deliver();
        std::this_thread::sleep_for(5ms);
    }
    return got;
}

// An empty path leaves the transport with the system's certificate store.
HttpClient clientTrusting(const std::string& caFile) {
    return HttpClient(std::make_unique<CurlTransport>(platform::HttpSettings{caFile}));
}

} // namespace

TEST(CurlTransport, TheRightCaIsTrustedAWrongOneAndTheSystemStoreAreNot) {
    TlsServer tls;
    const std::string healthz = tls.server.baseUrl + "/healthz";
    // Makes sure that the server really speaks TLS. Over plain HTTP the trust checks below would
    // prove nothing.
    ASSERT_EQ(healthz.rfind("https://", 0), 0u);

    HttpClient right = clientTrusting(tls.certificate.file());
    auto answer = fetch(right, HttpRequest::get(healthz));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok()) << answer->error;
    EXPECT_EQ(answer->status, 200);
    EXPECT_NE(answer->body.find("ok"), std::string::npos);

    // A second certificate made in the same way but with its own key, so it is well formed and
    // merely the wrong one for this server.
    Certificate other;
    HttpClient wrong = clientTrusting(other.file());
    answer = fetch(wrong, HttpRequest::get(healthz));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->failure, HttpFailure::Tls) << answer->error;
    // The handshake fails before any HTTP answer exists, so there is no status to report.
    EXPECT_EQ(answer->status, 0);

    HttpClient system = clientTrusting("");
    answer = fetch(system, HttpRequest::get(healthz));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->failure, HttpFailure::Tls) << answer->error;
}

TEST(CurlTransport, PostsJsonAndFormsAndReportsStatusesAboveFourHundred) {
    TlsServer tls;
    HttpClient client = clientTrusting(tls.certificate.file());
    auto registered = fetch(client, HttpRequest::postJson(tls.server.baseUrl + "/v1/register",
                                                          R"({"email":"ann@example.com","password":"secret1","username":"ann"})"));
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->status, 200) << registered->body;
    EXPECT_NE(registered->body.find("session_ticket"), std::string::npos);

    // The same address under a different user name, so the conflict comes from the address.
    auto again = fetch(client, HttpRequest::postJson(tls.server.baseUrl + "/v1/register",
                                                     R"({"email":"ann@example.com","password":"secret1","username":"bob"})"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 409);
    EXPECT_FALSE(again->ok());
    // A 409 is a complete answer: the transport has not failed, yet the response is not ok.
    // Callers have to tell these two apart, and the body stays readable.
    EXPECT_EQ(again->failure, HttpFailure::None);
    EXPECT_NE(again->body.find("1006"), std::string::npos);

    // A form reaches the own-login endpoint, which answers an unknown application in kind.
    auto form = fetch(client, HttpRequest::postForm(tls.server.baseUrl + "/login/encrypted/",
                                                    {{"appid", ""}, {"apptoken", "t"}, {"email", ""}, {"password", ""}}));
    ASSERT_TRUE(form);
    // This endpoint reports its refusal inside the body, so the HTTP status stays 200.
    EXPECT_EQ(form->status, 200) << form->body;
    EXPECT_NE(form->body.find("\"code\""), std::string::npos);
}

TEST(CurlTransport, ASilentServerTimesOutAndNothingElseWaits) {
    SilentListener silent;
    HttpClient client = clientTrusting("");
    HttpRequest request = HttpRequest::get(silent.url());
    // Far shorter than the 20 seconds fetch is willing to wait, so the answer must come from the
    // request's own timeout.
    request.timeout = 300ms;
    const auto began = std::chrono::steady_clock::now();
    auto answer = fetch(client, request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->failure, HttpFailure::Timeout) << answer->error;
    // A lower bound alone: it rules out an early failure passing for a timeout, and a slow machine
    // cannot break it.
    EXPECT_GE(std::chrono::steady_clock::now() - began, 300ms);

    // Sending never waits on the network, and dropping the client with a request in flight
    // neither hangs nor calls back.
    bool called = false;
    auto pendingClient = std::make_unique<HttpClient>(std::make_unique<CurlTransport>());
    auto call = pendingClient->send(HttpRequest::get(silent.url()), [&](const HttpResponse&) { called = true; });
    EXPECT_TRUE(call.pending());
    // Destroys the client and its transport while the request is still open. The handle outlives
    // them and must report that nothing is pending.
    pendingClient.reset();
    EXPECT_FALSE(called);
    EXPECT_FALSE(call.pending());
}

TEST(CurlTransport, OnlyHttpAndHttpsAreFetched) {
    HttpClient client = clientTrusting("");
    auto answer = fetch(client, HttpRequest::get("file:///etc/passwd"));
    ASSERT_TRUE(answer);
    // The refusal arrives through the callback like any other failure, and the empty body shows
    // that no local file was read.
    EXPECT_EQ(answer->failure, HttpFailure::Connection);
    EXPECT_TRUE(answer->body.empty());
}
