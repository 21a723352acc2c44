/*
 * Turns each back-end call into a JSON POST and its answer into a typed result. The public calls
 * build a body and hand it to post(), which adds the session ticket if there is one. When the
 * answer comes, interpret() picks the read() overload for the result type, and then either done or
 * failed is called, if set. Waiting callbacks share the Session weakly: register and log-in
 * answers fill it, while logout and an expiry answer clear it.
 */
#include "platform/backend/BackendClient.h"

#include <nlohmann/json.hpp>

namespace platform {

using nlohmann::json;

// Ticket and player id are set and cleared together, and an empty ticket means no session. The
// client keeps one Session for life and changes only its contents, so waiting calls see the
// current log-in.
struct BackendClient::Session {
    std::string ticket;
    std::string playerId;

    void start(const json& answer) {
        ticket = answer.at("session_ticket").get<std::string>();
        playerId = answer.at("player_id").get<std::string>();
    }
    void end() {
        ticket.clear();
        playerId.clear();
    }
};

namespace {

// Missing and null both count as absent; a value of another type throws.
std::optional<std::string> optionalText(const json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

LeaderboardEntry readEntry(const json& entry) {
    // Filled by position, so the order must follow the members of LeaderboardEntry.
    return {entry.at("position").get<std::int64_t>(), entry.at("player_id").get<std::string>(),
            optionalText(entry, "display_name"), entry.at("value").get<std::int32_t>()};
}

std::vector<Statistic> readStatistics(const json& answer) {
    std::vector<Statistic> statistics;
    for (const auto& statistic : answer.at("statistics")) {
        statistics.push_back({statistic.at("name").get<std::string>(), statistic.at("value").get<std::int32_t>()});
    }
    return statistics;
}

// An answer's body as each result; throws json::exception on a shape it cannot read.
void read(const json& a, RegisterResult& r, BackendClient::Session* session) {
    r.playerId = a.at("player_id").get<std::string>();
    r.username = optionalText(a, "username").value_or("");
    r.displayName = optionalText(a, "display_name").value_or("");
    // The player id has been read by now, so start() can only throw on the ticket, before it
    // changes anything: an unreadable answer leaves the earlier session as it was. The pointer is
    // null once the client is gone.
    if (session) {
        session->start(a);
    }
}
void read(const json& a, LoginResult& r, BackendClient::Session* session) {
    r.playerId = a.at("player_id").get<std::string>();
    if (session) {
        session->start(a);
    }
}
void read(const json& a, SessionResult& r, BackendClient::Session*) { r.expiresAtMs = a.at("expires_at_ms").get<std::int64_t>(); }
void read(const json& a, AccountInfo& r, BackendClient::Session*) {
    r.playerId = a.at("player_id").get<std::string>();
    r.email = a.at("email").get<std::string>();
    r.titleId = optionalText(a, "title_id").value_or("");
    r.username = optionalText(a, "username");
    r.displayName = optionalText(a, "display_name");
}
void read(const json& a, DisplayNameResult& r, BackendClient::Session*) {
    r.displayName = a.at("display_name").get<std::string>();
}
void read(const json& a, DoneResult&, BackendClient::Session*) {
    // Nothing is kept, but a body such as [] is still refused. An empty body passes, because
    // interpret() reads it as {}.
    if (!a.is_object()) {
        throw json::type_error::create(302, "the answer is no object", &a);
    }
}
void read(const json& a, StatisticsResult& r, BackendClient::Session*) { r.statistics = readStatistics(a); }
void read(const json& a, LeaderboardResult& r, BackendClient::Session*) {
    r.statistic = a.at("statistic").get<std::string>();
    for (const auto& entry : a.at("entries")) {
        r.entries.push_back(readEntry(entry));
    }
}
void read(const json& a, RankResult& r, BackendClient::Session*) {
    r.statistic = a.at("statistic").get<std::string>();
    r.playerId = optionalText(a, "player_id").value_or("");
    // A player without an entry has no position, and then both fields stay unset; with a position,
    // the value is required too.
    if (a.contains("position")) {
        r.position = a.at("position").get<std::int64_t>();
        r.value = a.at("value").get<std::int32_t>();
    }
}

BackendError noAnswer(const HttpResponse& response) {
    // Indexed by the number of the failure, so the order must match HttpFailure and a new
    // enumerator needs an entry here.
    static const char* const names[] = {"", "ConnectionFailed", "TimedOut", "TlsRefused", "AnswerTooLarge"};
    return {BackendError::kNoAnswer, names[static_cast<int>(response.failure)], response.error, 0};
}

BackendError unreadable(long status) {
    return {BackendError::kNoAnswer, "UnreadableAnswer", "an answer the client cannot read (HTTP " + std::to_string(status) + ")",
            status};
}

// The server's error report of a failed call.
BackendError errorOf(const HttpResponse& response) {
    // With exceptions off, a body that is not JSON, such as an HTML error page, gives a discarded
    // value, which is no object and so counts as unreadable.
    const json answer = json::parse(response.body, nullptr, false);
    if (!answer.is_object() || !answer.contains("error") || !answer["error"].is_object()) {
        return unreadable(response.status);
    }
    const json& error = answer["error"];
    try {
        // Only the code is required. A missing name or message becomes empty, while one of the
        // wrong type throws.
        return {error.at("code").get<int>(), error.value("name", ""), error.value("message", ""), response.status};
    } catch (const json::exception&) {
        return unreadable(response.status);
    }
}

// Checks the transport first, then the HTTP status, then the body, and sets the error only when it
// returns nothing. Reading a register or log-in answer also starts the session.
template <class Result>
std::optional<Result> interpret(const HttpResponse& response, BackendError& error, BackendClient::Session* session) {
    if (response.failure != HttpFailure::None) {
        error = noAnswer(response);
        return std::nullopt;
    }
    if (!response.ok()) {
        error = errorOf(response);
        return std::nullopt;
    }
    try {
        Result result;
        read(json::parse(response.body.empty() ? "{}" : response.body), result, session);
        return result;
    } catch (const json::exception&) {
        error = unreadable(response.status);
        return std::nullopt;
    }
}

} // namespace

std::string BackendError::text() const {
    return "error " + std::to_string(code) + " " + name + (message.empty() ? "" : ": " + message);
}

BackendClient::BackendClient(HttpClient& http, Settings settings)
    : http_(http), settings_(std::move(settings)), session_(std::make_shared<Session>()) {}

BackendClient::~BackendClient() = default;

bool BackendClient::hasSession() const { return !session_->ticket.empty(); }
const std::string& BackendClient::playerId() const { return session_->playerId; }

template <class Result>
HttpCall BackendClient::post(const char* path, std::string body, Done<Result> done, Failed failed) {
    HttpRequest request = HttpRequest::postJson(settings_.baseUrl + path, std::move(body));
    if (!session_->ticket.empty()) {
        request.headers.push_back("Authorization: Bearer " + session_->ticket);
    }
    // The callback must not keep the session alive or touch a destroyed client. If the client has
    // gone, lock() gives null: the caller still gets its result, but no session is changed.
    std::weak_ptr<Session> session = session_;
    return http_.send(std::move(request), [session, sent = session_->ticket, done = std::move(done),
                                           failed = std::move(failed)](const HttpResponse& response) {
        BackendError error;
        const auto live = session.lock();
        // A log-in has already started its session inside interpret() when done runs, so done can
        // make authenticated calls at once.
        if (auto result = interpret<Result>(response, error, live.get())) {
            if (done) done(*result);
            return;
        }
        // A ticket the server no longer knows is of no use: the session ends here, unless a
        // newer log-in replaced it meanwhile.
        if (live && !sent.empty() && live->ticket == sent &&
            (error.name == "SessionExpired" || error.name == "NotAuthenticated")) {
            // If a log-in replaced ticket A with B while a call sent under A was waiting, the late
            // SessionExpired for A finds B here and leaves it alone.
            live->end();
        }
        // Called after the session has been ended, so the handler can ask hasSession() whether a
        // new log-in is needed; BackendSystem::refreshFailed() relies on this order.
        if (failed) failed(error);
    });
}

namespace {

// The title member where the settings name one (the server's default title otherwise).
json withTitle(json body, const std::string& titleId) {
    if (!titleId.empty()) {
        body["title_id"] = titleId;
    }
    return body;
}

} // namespace

HttpCall BackendClient::registerPlayer(const Registration& r, Done<RegisterResult> done, Failed failed) {
    json body = withTitle({{"email", r.email},
                           {"password", r.password},
                           {"require_both_username_and_email", r.requireBothUsernameAndEmail}},
                          settings_.titleId);
    // An empty name is left out of the body, not sent as an empty string.
    if (!r.username.empty()) {
        body["username"] = r.username;
    }
    if (!r.displayName.empty()) {
        body["display_name"] = r.displayName;
    }
    return post("/v1/register", body.dump(), std::move(done), std::move(failed));
}

HttpCall BackendClient::loginWithEmail(const std::string& email, const std::string& password, Done<LoginResult> done,
                                       Failed failed) {
    return post("/v1/login", withTitle({{"email", email}, {"password", password}}, settings_.titleId).dump(),
                std::move(done), std::move(failed));
}

HttpCall BackendClient::logout(Done<DoneResult> done, Failed failed) {
    // The session ends here whatever the answer: a ticket the player gave up is not sent again.
    HttpCall call = post("/v1/logout", "{}", std::move(done), std::move(failed));
    // Must follow post(), which copies the ticket into the request; ending the session first would
    // send the logout without its authorization header.
    session_->end();
    return call;
}

// The answer brings only a new expiry time, so the ticket in use stays the same.
HttpCall BackendClient::refreshSession(Done<SessionResult> done, Failed failed) {
    return post("/v1/session/refresh", "{}", std::move(done), std::move(failed));
}

HttpCall BackendClient::accountInfo(Done<AccountInfo> done, Failed failed) {
    return post("/v1/account/info", "{}", std::move(done), std::move(failed));
}

HttpCall BackendClient::updateDisplayName(const std::string& displayName, Done<DisplayNameResult> done, Failed failed) {
    return post("/v1/account/display-name", json{{"display_name", displayName}}.dump(), std::move(done),
                std::move(failed));
}

HttpCall BackendClient::sendRecoveryEmail(const std::string& email, Done<DoneResult> done, Failed failed) {
    return post("/v1/account/recovery-email", json{{"email", email}, {"title_id", settings_.titleId}}.dump(),
                std::move(done), std::move(failed));
}

// The token goes in the body and a success starts no session, so the player still has to log in
// with the new password.
HttpCall BackendClient::resetPassword(const std::string& token, const std::string& newPassword, Done<DoneResult> done,
                                      Failed failed) {
    return post("/v1/account/reset-password", json{{"token", token}, {"new_password", newPassword}}.dump(),
                std::move(done), std::move(failed));
}

HttpCall BackendClient::updateStatistics(const std::vector<Statistic>& statistics, Done<StatisticsResult> done,
                                         Failed failed) {
    // Made an array explicitly, so an empty list is sent as [] and not as null.
    json updates = json::array();
    for (const auto& statistic : statistics) {
        updates.push_back({{"name", statistic.name}, {"value", statistic.value}});
    }
    return post("/v1/statistics/update", json{{"statistics", updates}}.dump(), std::move(done), std::move(failed));
}

HttpCall BackendClient::leaderboard(const std::string& statistic, int startPosition, int maxResults,
                                    Done<LeaderboardResult> done, Failed failed) {
    return post("/v1/leaderboard",
                json{{"statistic", statistic}, {"start_position", startPosition}, {"max_results", maxResults}}.dump(),
                std::move(done), std::move(failed));
}

// The body names no player; only the ticket in the header tells whose rank is meant. A success can
// come without a position, so done must check for it.
HttpCall BackendClient::leaderboardRank(const std::string& statistic, Done<RankResult> done, Failed failed) {
    return post("/v1/leaderboard/rank", json{{"statistic", statistic}}.dump(), std::move(done), std::move(failed));
}

// Like leaderboardRank(), this names no player in the body, but the answer is read as a
// leaderboard.
HttpCall BackendClient::leaderboardAround(const std::string& statistic, int maxResults, Done<LeaderboardResult> done,
                                          Failed failed) {
    return post("/v1/leaderboard/around", json{{"statistic", statistic}, {"max_results", maxResults}}.dump(),
                std::move(done), std::move(failed));
}

} // namespace platform
