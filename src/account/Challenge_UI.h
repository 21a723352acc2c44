#pragma once

#include <string>
#include <vector>

#include "platform/backend/BackendResults.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/Text.h"

// The challenge screen: the challenge level's name, the player's best challenge score, and
// the top twenty of the board kept on the back-end. Each time the screen opens the stored best
// is uploaded as the player's value of the board's statistic, then the board is fetched. A
// failed call fetches the board again after a pause that doubles from 1 s up to 30 s; nothing
// is sent while the screen is closed. When the player is outside the top twenty, their own
// place shows under the board. Without a back-end session needLogInNotice shows and nothing
// is sent.
class Challenge_UI : public platform::Component {
public:
    static constexpr int kBoardSize = 20;
    static constexpr double kFirstRetrySeconds = 1;
    static constexpr double kLongestRetrySeconds = 30;

    // By language id.
    std::vector<std::string> ChallengeLevelName;
    // The challenge level's record-key prefix.
    std::string CompareLevelName;
    // The back-end statistic that forms the board.
    std::string LeaderboardName;
    // One per place from the top.
    std::vector<platform::Ref<platform::Text>> leaderboardNameTexts;
    std::vector<platform::Ref<platform::Text>> leaderboardScoreTexts;
    platform::Ref<platform::Text> LevelNameText;
    platform::Ref<platform::Text> ScoreText;
    // The player's own place and value, when not in the top twenty; empty otherwise.
    platform::Ref<platform::Text> ownRankText;
    platform::Ref<platform::GameObject> needLogInNotice;

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

    void SetLeaderboard(int value);
    void GetLeaderboard();
    void OnSetLeaderboardSuccess(const platform::StatisticsResult& result);
    void OnGetLeaderboardSuccess(const platform::LeaderboardResult& result);
    void OnLeaderboardError(const platform::BackendError& error);

    static void describe(platform::Describer<Challenge_UI>& d);

private:
    bool online();
    int storedScore() const;
    platform::Routine fetchAfter(double seconds);
    void showOwnRank(const platform::RankResult& rank);

    platform::HttpCall call_;
    platform::HttpCall rankCall_;
    // The pause before the next fetch after a failure.
    double retryDelay_ = kFirstRetrySeconds;
};
