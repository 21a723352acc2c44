/*
 * Answers the HTTP calls of a player-account and leaderboard service with JSON. handle() runs a
 * request through dispatch(), which picks a handler by path; a handler reports failure by
 * throwing, and handle() turns what was thrown into an error body. Calls made for a signed-in
 * player resolve the ticket to a session row first and act on that row's account and title. Failed
 * log-ins and hourly limits are counted in the store rather than in memory, so servers sharing it
 * share the locks. Times come from clock_, so moving it shifts sessions, locks and windows
 * together.
 */
#include "Service.h"

#include "Address.h"
#include "Validation.h"
#include "platform/validation/OwnLoginCipher.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cctype>
#include <limits>
#include <map>
#include <set>
#include <thread>

namespace corvalis::server {

using json = nlohmann::json;

// Milliseconds since the epoch plus an offset that testClock() can raise. Expiry times are stored
// in this scale, so code that compares against them must read this clock and not the system's.
int64_t Clock::nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch()).count() + offset_.load();
}

namespace {

constexpr int64_t kHourMs = 3600 * 1000;

// Thrown to leave a handler with a chosen answer. It has no std::exception base, so a catch of
// std::exception lets it through; handle() turns it into the response.
struct ApiFailure {
    int status;
    int code;
    std::string name;
    std::string message;
    // Seconds until a retry makes sense; 0 where the failure has nothing to do with waiting.
    int retryAfter = 0;
};

[[noreturn]] void failWith(int status, int code, std::string name, std::string message) {
    throw ApiFailure{status, code, std::move(name), std::move(message)};
}
[[noreturn]] void badRequest(std::string message) {
    failWith(400, codes::Generic, "InvalidRequest", std::move(message));
}

// Names and other text may hold bytes that are not valid UTF-8. With the replace handler such
// bytes become the replacement character, while the strict default would throw and turn the answer
// into a 500.
std::string dumpJson(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

Response ok(const json& j) {
    Response r;
    r.body = dumpJson(j);
    return r;
}

// An empty body counts as an empty object, so a call whose fields are optional can be sent without
// one. The object check matters because the opt* helpers call find() and expect named members.
json parseBody(const Request& r) {
    if (r.body.empty()) return json::object();
    json j;
    try {
        j = json::parse(r.body);
    } catch (const json::exception&) { // malformed, or a number beyond any range (1e400)
        badRequest("the body is not valid JSON");
    }
    if (!j.is_object()) badRequest("the body must be a JSON object");
    return j;
}

// A JSON null is treated like a missing key, here and in optInt and optBool; a value of the wrong
// type is refused and not converted.
std::optional<std::string> optString(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) badRequest(std::string("\"") + key + "\" must be a string");
    return it->get<std::string>();
}
// Demands presence, not content: an empty string passes, so callers check the value themselves.
std::string reqString(const json& j, const char* key) {
    auto v = optString(j, key);
    if (!v) badRequest(std::string("\"") + key + "\" is required");
    return *v;
}
std::optional<int64_t> optInt(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    // A number written as 10.0 parses as floating point and is refused here, as is one below the
    // int64 range, which the parser also keeps as floating point.
    if (!it->is_number_integer()) badRequest(std::string("\"") + key + "\" must be an integer");
    // Values above INT64_MAX are held as unsigned and would wrap to negative in the conversion
    // below; 9223372036854775808 would come out as the lowest int64.
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        badRequest(std::string("\"") + key + "\" is out of range");
    return it->get<int64_t>();
}
bool optBool(const json& j, const char* key, bool def) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return def;
    if (!it->is_boolean()) badRequest(std::string("\"") + key + "\" must be true or false");
    return it->get<bool>();
}

// Cuts the query off. Without a '?' find() gives npos, and substr then returns the whole target.
std::string path(const std::string& target) { return target.substr(0, target.find('?')); }

// The hex digits of 8 random bytes with the letters raised to upper case. Nothing here looks for
// an existing id; a clash would have to surface from createAccount.
std::string newAccountId() {
    std::string id = toHex(randomBytes(8));
    for (auto& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

// Decodes a URL-encoded form. "a=x%2By+z&b" gives a = "x+y z" and b = "". When a name is repeated
// the first value stays, because emplace does not overwrite.
std::map<std::string, std::string> parseForm(const std::string& body) {
    std::map<std::string, std::string> out;
    auto decode = [](std::string_view s) -> std::string {
        std::string r;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // A '%' without two hex digits behind it is kept as it stands, so stoi below sees
            // nothing but hex digits and cannot throw. The bound i + 2 < size keeps both lookups
            // inside the text.
            if (s[i] == '+') r.push_back(' ');
            else if (s[i] == '%' && i + 2 < s.size() &&
                     std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                     std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
                r.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
                i += 2;
            } else r.push_back(s[i]);
        }
        return r;
    };
    std::string_view rest(body);
    while (!rest.empty()) {
        auto amp = rest.find('&');
        auto part = rest.substr(0, amp);
        // Only the first '=' splits, so a value may contain further ones, as padded base64 does.
        auto eq = part.find('=');
        std::string name = decode(part.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string() : decode(part.substr(eq + 1));
        out.emplace(std::move(name), std::move(value));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return out;
}

} // namespace

Response errorResponse(int status, int code, const std::string& name, const std::string& message) {
    Response r;
    r.status = status;
    r.errorCode = code;
    r.body = dumpJson(json{{"error", {{"code", code}, {"name", name}, {"message", message}}}});
    return r;
}

// A concurrency of zero or less means one hash per hardware thread. hardware_concurrency() may
// return 0 when the number is unknown, hence the floor of 1.
Service::Service(const Config& config, Store& store, Mailer& mailer, Clock& clock)
    : config_(config), store_(store), mailer_(mailer), clock_(clock),
      hasher_(config.argon2MemoryKiB, config.argon2Passes,
              PasswordHasher::Limits{
                  config.hashConcurrency > 0 ? config.hashConcurrency
                                             : static_cast<int>(std::max(1u, std::thread::hardware_concurrency())),
                  config.hashQueue, config.newPasswordHashQueue},
              true),
      iv_(fromHex(config.ownLoginIvHex).value_or(std::string(16, '\0'))) {}

Response Service::handle(const Request& request) {
    try {
        int64_t now = clock_.nowMs();
        // At most about every ten minutes a request also clears expired rows. The time is noted
        // before the purge starts, so requests arriving meanwhile skip it, and a failed purge is
        // dropped and tried again after the next interval instead of failing the caller's request.
        if (now - lastPurge_.load() > 600000) {
            lastPurge_ = now;
            try { store_.purgeExpired(now); } catch (const std::exception&) {}
        }
        // The handlers below run from specific to general. The std::exception one must stay last,
        // or it would take the cases that deserve a 503 or 409, and its text stays generic so that
        // internal details do not reach the client.
        return dispatch(request);
    } catch (const ApiFailure& f) {
        Response r = errorResponse(f.status, f.code, f.name, f.message);
        r.retryAfterSeconds = f.retryAfter;
        return r;
    } catch (const HashQueueFull&) {
        Response r = errorResponse(503, codes::ServiceUnavailable, "ServiceUnavailable",
                                   "the server is busy; try again later");
        r.retryAfterSeconds = 1;
        return r;
    } catch (const StoreUnavailable&) {
        return errorResponse(503, codes::ServiceUnavailable, "ServiceUnavailable",
                             "the service is unavailable; try again later");
    } catch (const Conflict&) {
        return errorResponse(409, codes::Generic, "Conflict", "the request conflicts with stored data");
    } catch (const std::exception&) {
        return errorResponse(500, codes::Generic, "InternalError", "internal error");
    }
}

// Names the paths whose handlers hash a password or send mail within the request. A new route that
// does either belongs in this set, in addition to the table in dispatch().
bool Service::mayWaitLong(const Request& r) {
    static const std::set<std::string> slow = {"/v1/register", "/v1/login", "/v1/account/recovery-email",
                                               "/v1/account/reset-password", "/login/encrypted/", "/login/encrypted"};
    return slow.count(path(r.target)) > 0;
}

// Paths are matched whole, without the query. An unknown path gets 404 before the method is looked
// at, so 405 means that the path exists.
Response Service::dispatch(const Request& r) {
    const std::string p = path(r.target);
    if (p == "/healthz") {
        if (r.method != "GET" && r.method != "HEAD") failWith(405, codes::Generic, "MethodNotAllowed", "use GET");
        return health();
    }
    if (p == "/login/encrypted/" || p == "/login/encrypted") {
        if (r.method != "POST") failWith(405, codes::Generic, "MethodNotAllowed", "use POST");
        return ownLogin(r);
    }
    using Handler = Response (Service::*)(const Request&);
    // Each entry takes POST, enforced once below the lookup. Paths that accept another method or
    // answer in another format are handled before the table.
    static const std::map<std::string, Handler> routes = {
        {"/v1/register", &Service::registerPlayer},
        {"/v1/login", &Service::login},
        {"/v1/session/refresh", &Service::refreshSession},
        {"/v1/logout", &Service::logout},
        {"/v1/account/info", &Service::accountInfo},
        {"/v1/account/display-name", &Service::updateDisplayName},
        {"/v1/account/recovery-email", &Service::recoveryEmail},
        {"/v1/account/reset-password", &Service::resetPassword},
        {"/v1/statistics/update", &Service::updateStatistics},
        {"/v1/leaderboard", &Service::leaderboard},
        {"/v1/leaderboard/rank", &Service::leaderboardRank},
        {"/v1/leaderboard/around", &Service::leaderboardAround},
    };
    // Without clockControl these two paths fall through to the table, which does not hold them,
    // and answer 404 like any unknown path.
    if (p == "/_test/clock" && config_.clockControl) return testClock(r);
    if (p == "/_test/counters" && config_.clockControl)
        return ok(json{{"password_hashes", hasher_.runs()},
                       {"accept_failures", counters_.acceptFailures.load()},
                       {"access_log_dropped", counters_.accessLogDropped.load()}});
    auto it = routes.find(p);
    if (it == routes.end()) failWith(404, codes::Generic, "NotFound", "no such call");
    if (r.method != "POST") failWith(405, codes::Generic, "MethodNotAllowed", "use POST");
    return (this->*it->second)(r);
}

Response Service::health() {
    if (!store_.healthy())
        return errorResponse(503, codes::ServiceUnavailable, "ServiceUnavailable", "database unreachable");
    return ok(json{{"status", "ok"}});
}

// Without advance_ms the clock moves by 0, so an empty call simply reads the time.
Response Service::testClock(const Request& r) {
    json j = parseBody(r);
    clock_.advance(optInt(j, "advance_ms").value_or(0));
    return ok(json{{"now_ms", clock_.nowMs()}});
}

// An empty request falls back to the configured title, which passes the same checks; with no
// default configured either, the call fails. The format is checked before the store is asked.
std::string Service::resolveTitle(const std::string& requested) {
    std::string t = requested.empty() ? config_.defaultTitle : requested;
    if (t.empty() || !isValidTitleId(t) || !store_.titleExists(t))
        failWith(400, codes::InvalidTitleId, "InvalidTitleId", "unknown title id");
    return t;
}

// A lock that has run out gives a negative difference, which becomes 0, so callers need to test
// only for more than zero.
int64_t Service::lockedForMs(const std::string& scope, const std::string& key) {
    return std::max<int64_t>(0, store_.lockedUntil(scope, key) - clock_.nowMs());
}

void Service::checkLocked(const std::string& scope, const std::string& key) {
    if (int64_t left = lockedForMs(scope, key); left > 0) {
        ApiFailure f{429, codes::TooManyAttempts, "TooManyAttempts", "too many attempts; try again later"};
        // Rounded up to whole seconds: 1 ms left gives 1 and 1500 ms gives 2. Rounding down would
        // send the client back while the lock still holds.
        f.retryAfter = static_cast<int>((left + 999) / 1000);
        throw f;
    }
}

namespace {
// One account tried from one source (IPv4 address, IPv6 /64).
std::string pairKey(const std::string& account, const std::string& address) {
    return account + "|" + sourceKey(address);
}
} // namespace

// The longest of the locks that apply, so a client that waits this long is past all of them. An
// empty account, used when no readable address was sent, leaves just the source to check.
int64_t Service::loginLockedForMs(const std::string& account, const std::string& address) {
    int64_t left = lockedForMs("login-address", sourceKey(address));
    if (!account.empty())
        left = std::max({left, lockedForMs("login-pair", pairKey(account, address)), lockedForMs("login-account", account)});
    return left;
}

// The throwing form, for login(). ownLogin() asks loginLockedForMs() directly, because there a
// lock has to look like a wrong password.
void Service::checkLoginLocks(const std::string& account, const std::string& address) {
    if (int64_t left = loginLockedForMs(account, address); left > 0) {
        ApiFailure f{429, codes::TooManyAttempts, "TooManyAttempts", "too many attempts; try again later"};
        f.retryAfter = static_cast<int>((left + 999) / 1000);
        throw f;
    }
}

// A failure locks its source after max_address_failures, the account for that source after
// max_account_failures (both in window_seconds), and the account for every source only
// after max_account_failures_all_sources in account_window_seconds, for a delay that starts
// at account_delay_seconds and doubles with each further failure: one attacker can lock
// out no one but himself, a distributed one only slows the account down.
void Service::recordLoginFailure(const std::string& account, const std::string& address) {
    int64_t now = clock_.nowMs();
    int64_t window = static_cast<int64_t>(config_.windowSeconds) * 1000;
    int64_t lockMs = static_cast<int64_t>(config_.lockSeconds) * 1000;
    auto count = [&](const char* scope, const std::string& key, int64_t since, int limit) {
        int n = store_.recordEvent(scope, key, now, since);
        // With a limit of 5, the 4th failure gives -1, the 5th gives 0 and the 7th gives 2. A
        // limit of 0 or less turns the lock off, though the event is still recorded.
        return limit > 0 && n >= limit ? n - limit : -1; // failures beyond the limit, -1 below it
    };
    if (count("login-address", sourceKey(address), now - window, config_.maxAddressFailures) >= 0)
        store_.setLock("login-address", sourceKey(address), now + lockMs);
    // Without an account the failure counts against the source alone; going on would pool
    // unrelated attempts under one empty key.
    if (account.empty()) return;
    if (count("login-pair", pairKey(account, address), now - window, config_.maxAccountFailures) >= 0)
        store_.setLock("login-pair", pairKey(account, address), now + lockMs);
    int beyond = count("login-account", account, now - static_cast<int64_t>(config_.accountWindowSeconds) * 1000,
                       config_.maxAccountFailuresAllSources);
    if (beyond >= 0) {
        // With a delay of 30 s, the failure that reaches the limit locks for 30 s, the next for 60
        // s, then 120 s, until lockMs caps it. The shift is held at 30 so that a long run of
        // failures cannot shift the value out of 64 bits.
        int64_t delay = static_cast<int64_t>(config_.accountDelaySeconds) * 1000 << std::min(beyond, 30);
        store_.setLock("login-account", account, now + std::min(delay, lockMs));
    }
}

// The tally of the source itself stays. Otherwise someone could wipe out failures against other
// accounts by logging in to his own now and then.
void Service::clearLoginFailures(const std::string& account, const std::string& address) {
    store_.clearEvents("login-pair", pairKey(account, address));
    store_.clearEvents("login-account", account);
}

void Service::limitPerClient(const std::string& scope, const std::string& address, int perHour) {
    limitPerHour(scope, sourceKey(address), perHour);
}

// Each call is counted before it runs and refused when its own count is beyond the limit, so
// calls arriving at once (at one server or several) cannot all pass the check together.
void Service::limitPerHour(const std::string& scope, const std::string& key, int perHour) {
    if (perHour <= 0) return;
    checkLocked(scope, key);
    int64_t now = clock_.nowMs();
    int n = store_.recordEvent(scope, key, now, now - kHourMs);
    if (n >= perHour) store_.setLock(scope, key, now + kHourMs);
    if (n > perHour) checkLocked(scope, key);
}

// The caller gets the ticket itself while the store gets its SHA-256, so stored rows cannot be
// presented as tickets. expiresAt is an output, set here for the reply.
std::string Service::newSession(const AccountRow& a, const std::string& title, int64_t& expiresAt) {
    std::string token = base64UrlEncode(randomBytes(32));
    int64_t now = clock_.nowMs();
    // Widened before multiplying: in 32 bits the product would overflow from 597 hours on.
    expiresAt = now + static_cast<int64_t>(config_.sessionHours) * 3600000;
    store_.createSession(sha256Hex(token), a.id, title, now, expiresAt);
    return token;
}

// Gives the hash under which newSession() stored the ticket, without looking it up; authenticate()
// or the combined board reads do that.
std::string Service::ticketHash(const Request& r) {
    std::string h = r.authorization;
    // The scheme is case-insensitive (RFC 9110); X-Authorization carries the bare ticket.
    static const std::string scheme = "bearer ";
    // "Bearer abc" and "BEARER abc" both leave "abc", and a bare "abc" is taken as it is. The
    // scheme with nothing behind it leaves an empty string and gets the same answer as no ticket.
    if (h.size() >= scheme.size() &&
        std::equal(scheme.begin(), scheme.end(), h.begin(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
        h = h.substr(scheme.size());
    if (h.empty()) failWith(401, codes::Generic, "NotAuthenticated", "a session ticket is required");
    // Bounds the text before it is hashed; the tickets issued here are far shorter, being 32 bytes
    // in base64.
    if (h.size() > 256) failWith(401, codes::Generic, "NotAuthenticated", "invalid session ticket");
    return sha256Hex(h);
}

Service::Session Service::authenticate(const Request& r) {
    std::string tokenHash = ticketHash(r);
    auto s = store_.session(tokenHash);
    return checkSession(std::move(s), std::move(tokenHash));
}

// Kept apart from authenticate() because the board calls fetch the session together with their
// data and still need the same checks.
Service::Session Service::checkSession(std::optional<SessionRow> s, std::string tokenHash) {
    if (!s) failWith(401, codes::Generic, "NotAuthenticated", "invalid session ticket");
    // The expiry instant itself is already too late: a session that expires at 1000 is refused
    // when the clock reads 1000.
    if (s->expiresAt <= clock_.nowMs()) failWith(401, codes::Generic, "SessionExpired", "the session has expired");
    if (s->account.banned) failWith(403, codes::AccountBanned, "AccountBanned", "the account is banned");
    return {std::move(s->account), s->titleId, std::move(tokenHash), s->boardVersion};
}

Response Service::registerPlayer(const Request& r) {
    // Counted before the body is parsed, so malformed or rejected registrations use up the
    // allowance as well.
    limitPerClient("register-client", r.remoteAddress, config_.registerPerClientPerHour);
    json j = parseBody(r);
    std::string title = resolveTitle(optString(j, "title_id").value_or(""));
    std::string email = reqString(j, "email");
    std::string password = reqString(j, "password");
    auto username = optString(j, "username");
    auto displayName = optString(j, "display_name");
    bool requireBoth = optBool(j, "require_both_username_and_email", true);
    if (!isValidEmail(email))
        failWith(400, codes::InvalidEmailOrPassword, "InvalidEmailOrPassword", "invalid e-mail address");
    if (!isValidPassword(password))
        failWith(400, codes::InvalidEmailOrPassword, "InvalidEmailOrPassword",
                 "the password must have 6 to 256 characters");
    // An empty name is the same as none. This has to come before the requireBoth test, or "" would
    // count as a user name there and then fail with the wrong message.
    if (username && username->empty()) username.reset();
    if (requireBoth && !username)
        failWith(400, codes::InvalidUsernameOrPassword, "InvalidUsernameOrPassword", "a user name is required");
    if (username && !isValidUsername(*username))
        failWith(400, codes::InvalidUsernameOrPassword, "InvalidUsernameOrPassword",
                 "the user name must have 3 to 20 characters and no control characters");
    if (displayName && displayName->empty()) displayName.reset();
    if (displayName && !isValidDisplayName(*displayName))
        failWith(400, codes::Generic, "InvalidDisplayName",
                 "the display name must have 3 to 32 characters and no control characters");

    AccountRow a;
    a.id = newAccountId();
    a.email = email;
    a.emailNorm = normaliseEmail(email);
    a.username = username;
    if (username) a.usernameNorm = normaliseUsername(*username);
    a.displayName = displayName;
    a.createdAt = clock_.nowMs();
    // Cheap pre-checks spare a hash for the common conflicts; the unique keys decide.
    if (store_.accountByEmail(a.emailNorm))
        failWith(409, codes::EmailAddressNotAvailable, "EmailAddressNotAvailable", "the e-mail address is in use");
    // Hashing is the expensive step, so it follows the checks that can refuse the call cheaply.
    a.passwordHash = hasher_.hash(password);
    // Two registrations with one address can both pass the look-up above; the store refuses the
    // loser here and it gets the same 409. A taken user name is first noticed here, since it has
    // no look-up of its own.
    try {
        store_.createAccount(a);
    } catch (const Conflict& c) {
        if (c.field == Conflict::Field::Email)
            failWith(409, codes::EmailAddressNotAvailable, "EmailAddressNotAvailable", "the e-mail address is in use");
        if (c.field == Conflict::Field::Username)
            failWith(409, codes::UsernameNotAvailable, "UsernameNotAvailable", "the user name is taken");
        // A conflict on another field goes up to handle(), which answers with its general 409.
        throw;
    }
    int64_t expires = 0;
    std::string ticket = newSession(a, title, expires);
    json out{{"player_id", a.id}, {"session_ticket", ticket}, {"expires_at_ms", expires}};
    if (a.username) out["username"] = *a.username;
    if (a.displayName) out["display_name"] = *a.displayName;
    return ok(out);
}

Response Service::login(const Request& r) {
    json j = parseBody(r);
    std::string title = resolveTitle(optString(j, "title_id").value_or(""));
    std::string email = reqString(j, "email");
    std::string password = reqString(j, "password");
    // Looser than the registration rule on purpose of the check: it bounds the work, and a
    // password that breaks the registration rule simply fails to match.
    if (!isValidEmail(email) || password.empty() || password.size() > 1024)
        failWith(400, codes::InvalidEmailOrPassword, "InvalidEmailOrPassword", "invalid e-mail or password");
    std::string key = normaliseEmail(email);
    // Comes before the hash, so a locked caller costs no hashing and his refused tries do not add
    // to the count.
    checkLoginLocks(key, r.remoteAddress);

    auto a = store_.accountByEmail(key);
    bool good = false;
    if (a) good = hasher_.verify(a->passwordHash, password);
    else hasher_.dummyVerify(password); // same cost as a wrong password
    if (!good) {
        // Counted for unknown addresses too, so that locks appear alike whether or not the account
        // exists.
        recordLoginFailure(key, r.remoteAddress);
        if (!a && !config_.hideUnknownAccounts)
            failWith(404, codes::AccountNotFound, "AccountNotFound", "no account with this e-mail address");
        failWith(401, codes::InvalidEmailOrPassword, "InvalidEmailOrPassword", "invalid e-mail or password");
    }
    // Told only after the right password, so a stranger cannot learn from this call that an
    // account is banned.
    if (a->banned) failWith(403, codes::AccountBanned, "AccountBanned", "the account is banned");
    clearLoginFailures(key, r.remoteAddress);
    // The plain password is at hand here and the stored hash cannot be converted by itself, so a
    // log-in is the moment to bring an outdated hash up to date.
    if (hasher_.needsRehash(a->passwordHash)) store_.setPasswordHash(a->id, hasher_.hash(password));
    int64_t expires = 0;
    std::string ticket = newSession(*a, title, expires);
    return ok(json{{"player_id", a->id}, {"session_ticket", ticket}, {"expires_at_ms", expires}});
}

// The ticket stays the same and just its expiry moves. The new span counts from now, not from the
// old expiry, so repeated refreshes do not add up.
Response Service::refreshSession(const Request& r) {
    Session s = authenticate(r);
    int64_t now = clock_.nowMs();
    int64_t expires = now + static_cast<int64_t>(config_.sessionHours) * 3600000;
    // Refused when it expired or was revoked between the check above and here.
    if (!store_.extendSession(s.tokenHash, now, expires))
        failWith(401, codes::Generic, "NotAuthenticated", "invalid session ticket");
    return ok(json{{"expires_at_ms", expires}});
}

Response Service::logout(const Request& r) {
    Session s = authenticate(r);
    store_.deleteSession(s.tokenHash);
    return ok(json::object());
}

Response Service::accountInfo(const Request& r) {
    Session s = authenticate(r);
    json out{{"player_id", s.account.id}, {"email", s.account.email}, {"created_at_ms", s.account.createdAt},
             {"title_id", s.titleId}};
    // Members the player has not set are left out of the reply instead of being sent as null.
    if (s.account.username) out["username"] = *s.account.username;
    if (s.account.displayName) out["display_name"] = *s.account.displayName;
    return ok(out);
}

Response Service::updateDisplayName(const Request& r) {
    Session s = authenticate(r);
    json j = parseBody(r);
    std::string name = reqString(j, "display_name");
    if (!isValidDisplayName(name))
        failWith(400, codes::Generic, "InvalidDisplayName",
                 "the display name must have 3 to 32 characters and no control characters");
    store_.setDisplayName(s.account.id, name);
    return ok(json{{"display_name", name}});
}

Response Service::recoveryEmail(const Request& r) {
    json j = parseBody(r);
    auto titleField = optString(j, "title_id");
    // Tested here because resolveTitle() would replace an empty title with the default. Its result
    // is not needed; the call below is made for the failure it throws.
    if (!titleField || titleField->empty())
        failWith(400, codes::InvalidTitleId, "InvalidTitleId", "a title id is required");
    resolveTitle(*titleField);
    std::string email = reqString(j, "email");
    if (!isValidEmail(email))
        failWith(400, codes::InvalidEmailAddress, "InvalidEmailAddress", "invalid e-mail address");
    std::string key = normaliseEmail(email);
    // Two limits: one on the sender, one on the mailbox, which also holds when requests for one
    // address come from many sources. Both are counted before the look-up, so unknown addresses
    // use them up too.
    limitPerClient("recovery-client", r.remoteAddress, config_.recoveryPerClientPerHour);
    limitPerHour("recovery-address", key, config_.recoveryPerAddressPerHour);
    auto a = store_.accountByEmail(key);
    if (!a) failWith(404, codes::AccountNotFound, "AccountNotFound", "no account with this e-mail address");
    if (a->banned) failWith(403, codes::AccountBanned, "AccountBanned", "the account is banned");
    std::string token = base64UrlEncode(randomBytes(32));
    // Stored before the mail goes out, so the link works as soon as it arrives. The store gets the
    // hash; the token itself goes just into the mail.
    store_.createRecoveryToken(sha256Hex(token), a->id,
                               clock_.nowMs() + static_cast<int64_t>(config_.recoveryTokenMinutes) * 60000);
    try {
        // Goes to the address saved with the account, not to the spelling sent in the request,
        // which matched after normalising.
        mailer_.send(a->email, "Corvalis: reset your password",
                     "Someone asked to reset the password of your Corvalis account.\r\n\r\n"
                     "Open this link within " + std::to_string(config_.recoveryTokenMinutes) +
                         " minutes to choose a new password:\r\n" + config_.resetLink + token +
                         "\r\n\r\nIf it was not you, ignore this message.");
    } catch (const std::exception&) {
        failWith(503, codes::ServiceUnavailable, "ServiceUnavailable", "the e-mail could not be sent");
    }
    return ok(json::object());
}

Response Service::resetPassword(const Request& r) {
    limitPerClient("reset-client", r.remoteAddress, config_.resetPerClientPerHour);
    json j = parseBody(r);
    std::string token = reqString(j, "token");
    std::string password = reqString(j, "new_password");
    if (!isValidPassword(password))
        failWith(400, codes::InvalidEmailOrPassword, "InvalidEmailOrPassword",
                 "the password must have 6 to 256 characters");
    if (token.size() > 256) failWith(400, codes::Generic, "InvalidToken", "invalid or expired token");
    // The token first: a made-up one must not cost a hash.
    const std::string tokenHash = sha256Hex(token);
    if (!store_.recoveryTokenAccount(tokenHash, clock_.nowMs()))
        failWith(400, codes::Generic, "InvalidToken", "invalid or expired token");
    // Hashed before the token is used up: if the hash queue is full, the call ends with 503 and
    // the same link still works for another try.
    std::string hash = hasher_.hash(password);
    // This call decides. The token may have expired or been used by a parallel request while the
    // hash ran, so the earlier look-up is not enough.
    auto acct = store_.consumeRecoveryToken(tokenHash, clock_.nowMs());
    if (!acct) failWith(400, codes::Generic, "InvalidToken", "invalid or expired token");
    store_.setPasswordHash(*acct, hash);
    // Tickets issued under the old password stop working, so each device has to log in again.
    store_.deleteSessions(*acct);
    if (auto a = store_.accountById(*acct)) { // the owner proved it: every lock on the account goes
        store_.clearEventsWithPrefix("login-pair", a->emailNorm + "|");
        store_.clearEvents("login-account", a->emailNorm);
    }
    return ok(json::object());
}

// The whole list is checked before the store is called, so one bad entry refuses the batch and
// nothing from it is saved.
Response Service::updateStatistics(const Request& r) {
    Session s = authenticate(r);
    json j = parseBody(r);
    auto it = j.find("statistics");
    if (it == j.end() || !it->is_array()) badRequest("\"statistics\" must be an array");
    if (it->empty() || it->size() > 25) badRequest("\"statistics\" must hold 1 to 25 updates");
    std::vector<StatUpdate> updates;
    for (const auto& e : *it) {
        if (!e.is_object()) badRequest("each statistic update must be an object");
        std::string name = reqString(e, "name");
        auto value = optInt(e, "value");
        if (!value) badRequest("\"value\" is required");
        if (!isValidStatisticName(name)) badRequest("invalid statistic name");
        // Read as 64 bits first so that 2147483648 is refused here and not wrapped to a negative
        // score.
        if (*value < INT32_MIN || *value > INT32_MAX) badRequest("\"value\" must be a 32-bit integer");
        // Comparing with each earlier entry is cheap, as 25 updates make at most 300 comparisons.
        for (const auto& u : updates)
            if (u.name == name) badRequest("a statistic is named twice");
        updates.push_back({name, *value});
    }
    auto stored = store_.updateStatistics(s.titleId, s.account.id, updates, clock_.nowMs());
    json arr = json::array();
    // Reports the values the store handed back, not those the client sent.
    for (const auto& v : stored) arr.push_back({{"name", v.name}, {"value", v.value}});
    return ok(json{{"statistics", arr}});
}

namespace {

json boardEntry(int64_t position, const BoardRow& row) {
    json e{{"position", position}, {"player_id", row.accountId}, {"value", row.value}};
    if (row.displayName) e["display_name"] = *row.displayName;
    return e;
}

} // namespace

Response Service::leaderboard(const Request& r) {
    Session s = authenticate(r);
    json j = parseBody(r);
    std::string stat = reqString(j, "statistic");
    if (!isValidStatisticName(stat)) badRequest("invalid statistic name");
    int64_t start = optInt(j, "start_position").value_or(0);
    int64_t max = optInt(j, "max_results").value_or(10);
    if (start < 0) badRequest("\"start_position\" must not be negative");
    if (max < 0) badRequest("\"max_results\" must not be negative");
    // Larger requests are cut to 100 without an error, so a client must go by the number of
    // entries it receives.
    max = std::min<int64_t>(max, 100);
    json entries = json::array();
    if (max > 0) {
        auto rows = boardRows(s, stat, start, max);
        // Positions count from zero, so the first row of the page carries start_position itself.
        int64_t pos = start;
        for (const auto& row : rows) entries.push_back(boardEntry(pos++, row));
    }
    return ok(json{{"statistic", stat}, {"entries", entries}});
}

// Pages within the first kDepth rows are cut from one cached copy of the board's top; deeper pages
// go to the store each time.
std::vector<BoardRow> Service::boardRows(const Session& s, const std::string& stat, int64_t start, int64_t count) {
    // Written as a subtraction because start can be near INT64_MAX, where start + count would
    // overflow. Past this line the sum is at most kDepth.
    if (start > BoardCache::kDepth - count) return store_.leaderboard(s.titleId, stat, start, count);
    int64_t now = clock_.nowMs();
    // The version was read with the session, before any rows. If the board changes in between,
    // newer rows are filed under the older version and not stale rows under the newer one.
    auto top = boards_.find(s.titleId, stat, s.boardVersion, now);
    if (!top) {
        top = std::make_shared<const std::vector<BoardRow>>(store_.leaderboard(s.titleId, stat, 0, BoardCache::kDepth));
        boards_.keep(s.titleId, stat, s.boardVersion, now, top);
    }
    // Both ends are held to the rows present: with 40 rows, start 35 and count 10 give rows 35 to
    // 39, and start 60 gives an empty page.
    auto from = std::min(static_cast<std::size_t>(start), top->size());
    auto to = std::min(static_cast<std::size_t>(start + count), top->size());
    return {top->begin() + static_cast<std::ptrdiff_t>(from), top->begin() + static_cast<std::ptrdiff_t>(to)};
}

// The statistic, the player ("player_id"; nullopt: the caller) and, for around, the page size
// of a rank or around call.
struct Service::BoardQuery {
    std::string statistic;
    std::optional<std::string> playerId;
    int64_t maxResults = 0;
};

// The session is read with the board (see Store::sessionAndRank), so the body is read first; a
// call with a bad ticket still gets the ticket's error, whatever its body.
Service::BoardQuery Service::boardQuery(const Request& r, bool page) {
    try {
        json j = parseBody(r);
        BoardQuery q{reqString(j, "statistic"), optString(j, "player_id")};
        if (!isValidStatisticName(q.statistic)) badRequest("invalid statistic name");
        if (q.playerId && q.playerId->size() > 64) badRequest("invalid player id");
        if (page) {
            q.maxResults = optInt(j, "max_results").value_or(10);
            if (q.maxResults < 0) badRequest("\"max_results\" must not be negative");
            q.maxResults = std::min<int64_t>(q.maxResults, 100);
        }
        return q;
    } catch (const ApiFailure&) {
        // Throws the ticket's own error if the ticket is bad. If it is good the call returns, and
        // the bare throw passes on the complaint about the body.
        authenticate(r);
        throw;
    }
}

Response Service::leaderboardRank(const Request& r) {
    std::string ticket = ticketHash(r);
    BoardQuery q = boardQuery(r, false);
    auto [session, rank] = store_.sessionAndRank(ticket, q.statistic, q.playerId);
    // Must come before rank is used: the store reads both together, and this is where a missing,
    // expired or banned session is refused.
    Session s = checkSession(std::move(session), std::move(ticket));
    json out{{"statistic", q.statistic}, {"player_id", q.playerId.value_or(s.account.id)}};
    // A player without a value on this board gets a normal answer that lacks position and value,
    // not an error.
    if (rank) {
        out["position"] = rank->position;
        out["value"] = rank->value;
    }
    return ok(out);
}

// max_results entries holding the player's, as many ahead as behind (one more behind for an
// even count), moved down or up at the ends of the board so that the page stays full.
Response Service::leaderboardAround(const Request& r) {
    std::string ticket = ticketHash(r);
    BoardQuery q = boardQuery(r, true);
    int64_t max = q.maxResults;
    json entries = json::array();
    std::optional<Neighbourhood> n;
    if (max > 0) {
        // Asks for max - 1 neighbours, because a player at one end of the board needs the whole
        // rest of the page from the other side.
        auto [session, around] = store_.sessionAndNeighbourhood(ticket, q.statistic, q.playerId, max - 1);
        checkSession(std::move(session), std::move(ticket));
        n = std::move(around);
    } else {
        // An empty page needs no board, but the ticket must still be checked.
        authenticate(r);
    }
    if (n) {
        auto haveAhead = static_cast<int64_t>(n->ahead.size()), haveBehind = static_cast<int64_t>(n->behind.size());
        // For max 10 the normal split is 4 ahead and 5 behind. With just 2 behind, ahead becomes
        // max(4, 9 - 2) = 7, and the page is again 7 + 1 + 2 = 10. With 1 ahead, behind may grow
        // to 8.
        int64_t ahead = std::min(haveAhead, std::max((max - 1) / 2, max - 1 - haveBehind));
        int64_t behind = std::min(haveBehind, max - 1 - ahead);
        // ahead[0] is the player directly in front, so counting k down lists the page from the
        // best position towards the player.
        for (int64_t k = ahead; k >= 1; --k)
            entries.push_back(boardEntry(n->position - k, n->ahead[static_cast<std::size_t>(k - 1)]));
        entries.push_back(boardEntry(n->position, n->player));
        for (int64_t k = 1; k <= behind; ++k)
            entries.push_back(boardEntry(n->position + k, n->behind[static_cast<std::size_t>(k - 1)]));
    }
    return ok(json{{"statistic", q.statistic}, {"entries", entries}});
}

// The own log-in: form in, four enciphered members out. Answers are always HTTP 200 with a code,
// except an unreadable form (400), which the client reports as a failed connection.
Response Service::ownLogin(const Request& r) {
    auto form = parseForm(r.body);
    // count() is asked first because form["apptoken"] would insert an empty entry, and the check
    // for missing fields below would then find it present.
    const std::string token = form.count("apptoken") ? form["apptoken"] : std::string();
    auto answer = [&](const std::string& code, const std::string& uid, const std::string& name,
                      const std::string& msg) {
        Response res;
        res.body = dumpJson(json{{"code", platform::OwnLoginCipher::encrypt(code, token, iv_)},
                                 {"uid", platform::OwnLoginCipher::encrypt(uid, token, iv_)},
                                 {"name", platform::OwnLoginCipher::encrypt(name, token, iv_)},
                                 {"msg", platform::OwnLoginCipher::encrypt(msg, token, iv_)}});
        // The HTTP status keeps its default, so errorCode is what marks a refusal on the response:
        // 0 for "200", otherwise the code as a number, such as 10001.
        res.errorCode = code == "200" ? 0 : std::stoi(code);
        return res;
    };
    for (const char* f : {"appid", "apptoken", "email", "password"})
        if (!form.count(f)) failWith(400, codes::Generic, "InvalidRequest", std::string("missing form field ") + f);
    // Each field is enciphered under the token sent beside it, so the application id can be read
    // before the token is compared with the stored one.
    auto appid = platform::OwnLoginCipher::decrypt(form["appid"], token, iv_);
    if (!appid || appid->empty() || token.empty()) return answer("10002", "", "", "application not configured");
    auto stored = store_.applicationToken(*appid);
    // Compared in constant time so that the delay does not show how much of a guessed token
    // matches. A refusal here is about the application and adds nothing to the log-in counts.
    if (!stored || !constantTimeEqual(*stored, token)) return answer("10002", "", "", "application not configured");
    // Every credential failure (an unreadable field, an unknown account, a wrong password, a
    // lock) answers the same 10001 after the same hashing work, and counts toward the locks.
    auto email = platform::OwnLoginCipher::decrypt(form["email"], token, iv_);
    auto password = platform::OwnLoginCipher::decrypt(form["password"], token, iv_);
    bool emailReadable = email && !email->empty() && isValidEmail(*email);
    bool passwordReadable = password && !password->empty() && password->size() <= 1024;
    std::string key = emailReadable ? normaliseEmail(*email) : std::string();
    // Remembered instead of answered at once, since a quick reply would give the lock away. Unlike
    // in login(), a try made during a lock is therefore counted as a further failure.
    bool locked = loginLockedForMs(key, r.remoteAddress) > 0;
    std::optional<AccountRow> a;
    // The account is looked up just when both fields are readable and no lock holds. So a set
    // account implies a usable password for verify(), and the other cases take the dummy hash.
    if (emailReadable && passwordReadable && !locked) a = store_.accountByEmail(key);
    bool good = false;
    if (a) good = hasher_.verify(a->passwordHash, *password);
    else hasher_.dummyVerify(passwordReadable ? *password : std::string_view("-"));
    if (!good) {
        recordLoginFailure(key, r.remoteAddress);
        return answer("10001", "", "", "wrong e-mail or password");
    }
    if (a->banned) return answer("10004", "", "", "the account is banned");
    // Cleared before the list is consulted: the password was right, so the player's earlier
    // failures go even if he may not play this application.
    clearLoginFailures(key, r.remoteAddress);
    if (!store_.isAllowed(*appid, a->id)) return answer("10003", "", "", "not on the list of players");
    // Falls back from display name to user name to an empty string. No session is created on this
    // path; the client receives just the id and the name.
    std::string name = a->displayName.value_or(a->username.value_or(""));
    return answer("200", a->id, name, "ok");
}

} // namespace corvalis::server
