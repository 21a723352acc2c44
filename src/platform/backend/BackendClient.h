#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/backend/BackendResults.h"
#include "platform/http/HttpClient.h"

namespace platform {

// The calls of corvalis-server's API, with typed results and the server's error codes.
// Callbacks run on the frame thread, like the HttpClient's; each call returns its HttpCall,
// whose drop cancels it (detach() to let it finish without a holder). The session ticket
// of the last register or log-in lives in this object's memory only: never in a file, a
// preference or the log; the authenticated calls send it. An answer that the session expired
// or was ended (SessionExpired, NotAuthenticated) ends it here too.
class BackendClient {
public:
    struct Settings {
        std::string baseUrl; // "https://host:port", no trailing slash
        std::string titleId; // a short hexadecimal id; empty for the server's default title
    };
    template <class Result>
    using Done = std::function<void(const Result&)>;
    using Failed = std::function<void(const BackendError&)>;

    struct Registration {
        std::string email, password, username, displayName;
        bool requireBothUsernameAndEmail = true;
    };

    BackendClient(HttpClient& http, Settings settings);
    ~BackendClient();
    BackendClient(const BackendClient&) = delete;
    BackendClient& operator=(const BackendClient&) = delete;

    // A register or log-in success starts a session (the ticket is kept); logout ends it.
    HttpCall registerPlayer(const Registration& registration, Done<RegisterResult> done, Failed failed);
    HttpCall loginWithEmail(const std::string& email, const std::string& password, Done<LoginResult> done,
                            Failed failed);
    HttpCall logout(Done<DoneResult> done, Failed failed);
    HttpCall refreshSession(Done<SessionResult> done, Failed failed);

    HttpCall accountInfo(Done<AccountInfo> done, Failed failed);
    HttpCall updateDisplayName(const std::string& displayName, Done<DisplayNameResult> done, Failed failed);
    // With the settings' title id.
    HttpCall sendRecoveryEmail(const std::string& email, Done<DoneResult> done, Failed failed);
    HttpCall resetPassword(const std::string& token, const std::string& newPassword, Done<DoneResult> done,
                           Failed failed);

    HttpCall updateStatistics(const std::vector<Statistic>& statistics, Done<StatisticsResult> done, Failed failed);
    HttpCall leaderboard(const std::string& statistic, int startPosition, int maxResults,
                         Done<LeaderboardResult> done, Failed failed);
    HttpCall leaderboardRank(const std::string& statistic, Done<RankResult> done, Failed failed);
    HttpCall leaderboardAround(const std::string& statistic, int maxResults, Done<LeaderboardResult> done,
                               Failed failed);

    bool hasSession() const;
    // The player of the session; empty without one.
    const std::string& playerId() const;

    struct Session;

private:
    template <class Result>
    HttpCall post(const char* path, std::string body, Done<Result> done, Failed failed);

    HttpClient& http_;
    Settings settings_;
    std::shared_ptr<Session> session_; // shared with the callbacks, weakly, so they outlive us safely
};

} // namespace platform
