#pragma once
// What the back-end's calls answer. Each result names its kind (`kKind`): a success's text
// form for the log is that name only, never a field, so no ticket or address reaches it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A failed call: the server's error code and name, or code 0 when no answer could be read
// (ConnectionFailed, TimedOut, TlsRefused, UnreadableAnswer). text() is for the log only.
struct BackendError {
    static constexpr int kNoAnswer = 0;
    // The server's codes the game tells apart.
    static constexpr int kAccountNotFound = 1001;
    static constexpr int kAccountBanned = 1002;
    static constexpr int kInvalidUsernameOrPassword = 1003;
    static constexpr int kInvalidTitleId = 1004;
    static constexpr int kInvalidEmailAddress = 1005;
    static constexpr int kEmailAddressNotAvailable = 1006;
    static constexpr int kUsernameNotAvailable = 1009;
    static constexpr int kServiceUnavailable = 1123;
    static constexpr int kInvalidEmailOrPassword = 1142;
    static constexpr int kTooManyAttempts = 1199;
    static constexpr int kGeneric = 1000;

    int code = kNoAnswer;
    std::string name;    // "AccountNotFound", "SessionExpired", "ConnectionFailed", ...
    std::string message; // the server's wording, or what failed on the way
    long httpStatus = 0; // 0 when no answer arrived

    std::string text() const;
};

struct RegisterResult {
    static constexpr const char* kKind = "RegisterResult";
    std::string playerId, username, displayName;
};

struct LoginResult {
    static constexpr const char* kKind = "LoginResult";
    std::string playerId;
};

struct SessionResult {
    static constexpr const char* kKind = "SessionResult";
    std::int64_t expiresAtMs = 0;
};

struct AccountInfo {
    static constexpr const char* kKind = "AccountInfoResult";
    std::string playerId, email, titleId;
    std::optional<std::string> username, displayName;
};

struct DisplayNameResult {
    static constexpr const char* kKind = "UpdateDisplayNameResult";
    std::string displayName;
};

struct DoneResult {
    static constexpr const char* kKind = "EmptyResult";
};

struct Statistic {
    std::string name;
    std::int32_t value = 0;
    bool operator==(const Statistic&) const = default;
};

struct StatisticsResult {
    static constexpr const char* kKind = "UpdateStatisticsResult";
    std::vector<Statistic> statistics; // the values stored afterwards
};

struct LeaderboardEntry {
    std::int64_t position = 0; // from 0 over the whole board
    std::string playerId;
    std::optional<std::string> displayName;
    std::int32_t value = 0;
};

struct LeaderboardResult {
    static constexpr const char* kKind = "GetLeaderboardResult";
    std::string statistic;
    std::vector<LeaderboardEntry> entries; // highest value first
};

struct RankResult {
    static constexpr const char* kKind = "GetLeaderboardRankResult";
    std::string statistic, playerId;
    std::optional<std::int64_t> position; // absent when the player has no entry
    std::optional<std::int32_t> value;
};

} // namespace platform
