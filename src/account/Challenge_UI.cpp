/*
 * Runs the challenge board as a chain of calls: opening the screen uploads the stored best, the
 * upload's success fetches the board, and a fetched board without the player on it leads to a
 * request for their own rank. Upload and fetch share call_, while the rank request has its own
 * handle. An error in either of the first two starts a delayed fetch. Closing the screen must
 * break the chain at every link, because the callbacks and the waiting routine work on this
 * object.
 */
#include "account/Challenge_UI.h"

#include <algorithm>
#include <array>

#include "main/PlayerRecords.h"
#include "menu/DisplayLanguage.h"
#include "platform/backend/BackendSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"

namespace {

const platform::RegisterComponent<Challenge_UI> registration{"Challenge_UI"};

using Tessaro::main::PlayerRecords;
using Tessaro::main::PreferenceKeys;

// By language id.
const std::array<std::string, DisplayLanguage::kCount> kLevelPrefix{
    "本期关卡：", "本期關卡：", "Level: ", "今回のステージ：", "本期受害者："};
// In the same language order as kLevelPrefix. std::array accepts too few entries and leaves the
// rest empty, so a new language needs its text added to each of these tables.
const std::array<std::string, DisplayLanguage::kCount> kScorePrefix{
    "历史最高分：", "歷史最高分：", "Highest Score: ", "史上最高スコア」：", "最高点："};
const std::array<std::string, DisplayLanguage::kCount> kOwnRankPrefix{
    "我的排名：", "我的排名：", "Your place: ", "あなたの順位：", "我排第："};

// A null label is skipped, so a row or line may be left unset in the level data.
void show(platform::Text* label, const std::string& text) {
    if (label != nullptr) {
        label->text = text;
    }
}

} // namespace

void Challenge_UI::describe(platform::Describer<Challenge_UI>& d) {
    d.field("ChallengeLevelName", &Challenge_UI::ChallengeLevelName)
        .field("CompareLevelName", &Challenge_UI::CompareLevelName)
        .field("LeaderboardName", &Challenge_UI::LeaderboardName)
        .field("leaderboardNameTexts", &Challenge_UI::leaderboardNameTexts)
        .field("leaderboardScoreTexts", &Challenge_UI::leaderboardScoreTexts)
        .field("LevelNameText", &Challenge_UI::LevelNameText)
        .field("ScoreText", &Challenge_UI::ScoreText)
        .field("ownRankText", &Challenge_UI::ownRankText)
        .field("needLogInNotice", &Challenge_UI::needLogInNotice)
        .method("SetLeaderboard", &Challenge_UI::SetLeaderboard)
        .method("GetLeaderboard", &Challenge_UI::GetLeaderboard);
}

void Challenge_UI::onCreate() {
    const int language = DisplayLanguage::currentId();
    // Indexes the prefix tables without a check, so the language id must lie between 0 and kCount
    // - 1.
    const auto id = static_cast<std::size_t>(language);
    show(LevelNameText.get(), kLevelPrefix[id] + DisplayLanguage::entry(ChallengeLevelName, language));
    show(ScoreText.get(), kScorePrefix[id] + std::to_string(storedScore()));
    if (platform::GameObject* notice = needLogInNotice.get()) {
        notice->setActive(!online());
    }
}

// Opening the screen uploads the best again; the board follows.
void Challenge_UI::onEnable() {
    // A pause grown during an earlier visit is not carried over: after three failures it stands at
    // 8 s, and reopening brings it back to 1 s.
    retryDelay_ = kFirstRetrySeconds;
    SetLeaderboard(storedScore());
}

// A closed screen sends nothing: the call in flight and any pending retry are dropped.
void Challenge_UI::onDisable() {
    // Covers both the upload and the fetch. Stopping the routines is needed as well, since a retry
    // still in its pause has no call to cancel.
    call_.cancel();
    rankCall_.cancel();
    stopAllRoutines();
}

bool Challenge_UI::online() {
    return world().system<platform::BackendSystem>().client().hasSession();
}

// Read from the store at each call, so an upload takes a best reached since the screen was
// created.
int Challenge_UI::storedScore() const {
    return PlayerRecords().levelRecord(CompareLevelName, PreferenceKeys::ChallengeScore);
}

void Challenge_UI::SetLeaderboard(int value) {
    if (!online()) {
        return;
    }
    // Holding the handle in a member lets onDisable cancel the call before a callback runs on a
    // closed screen.
    call_ = world().system<platform::BackendSystem>().client().updateStatistics(
        {{LeaderboardName, value}},
        [this](const platform::StatisticsResult& result) { OnSetLeaderboardSuccess(result); },
        [this](const platform::BackendError& error) { OnLeaderboardError(error); });
}

void Challenge_UI::GetLeaderboard() {
    if (!online()) {
        return;
    }
    // Positions count from 0, so this asks for places 1 to 20.
    call_ = world().system<platform::BackendSystem>().client().leaderboard(
        LeaderboardName, 0, kBoardSize,
        [this](const platform::LeaderboardResult& result) { OnGetLeaderboardSuccess(result); },
        [this](const platform::BackendError& error) { OnLeaderboardError(error); });
}

void Challenge_UI::OnSetLeaderboardSuccess(const platform::StatisticsResult&) {
    platform::Log::write(std::string("Set Leaderboard Successfully!\nMassage: ") +
                         platform::StatisticsResult::kKind);
    // Sent after the upload has succeeded rather than beside it, since a parallel fetch could
    // return the board without the new value.
    GetLeaderboard();
}

void Challenge_UI::OnGetLeaderboardSuccess(const platform::LeaderboardResult& result) {
    platform::Log::write(std::string("Get Leaderboard Successfully!\nMassage: ") +
                         platform::LeaderboardResult::kKind);
    // The next failure after a good fetch waits the shortest pause again.
    retryDelay_ = kFirstRetrySeconds;
    // The index in the reply is the row on the screen. The two label lists are checked separately,
    // so they may differ in length and be shorter than the reply.
    for (std::size_t place = 0; place < result.entries.size(); ++place) {
        const platform::LeaderboardEntry& entry = result.entries[place];
        if (place < leaderboardScoreTexts.size()) {
            show(leaderboardScoreTexts[place].get(), std::to_string(entry.value));
        }
        if (entry.displayName && place < leaderboardNameTexts.size()) {
            show(leaderboardNameTexts[place].get(), *entry.displayName);
        }
    }
    const std::string& player = world().system<platform::BackendSystem>().client().playerId();
    // Compared by player id, because an entry may come without a display name.
    const bool onBoard =
        std::any_of(result.entries.begin(), result.entries.end(),
                    [&](const platform::LeaderboardEntry& entry) { return entry.playerId == player; });
    // Cleared before the rank is asked for, so a place from an earlier fetch does not stay while
    // the call runs or if it fails.
    show(ownRankText.get(), "");
    if (!onBoard && !player.empty()) {
        // A failure here is logged without a retry: the board itself is already on the screen.
        rankCall_ = world().system<platform::BackendSystem>().client().leaderboardRank(
            LeaderboardName, [this](const platform::RankResult& rank) { showOwnRank(rank); },
            [](const platform::BackendError& error) {
                platform::Log::write("Get Leaderboard Rank Error!\nMassage: " + error.text());
            });
    }
}

void Challenge_UI::showOwnRank(const platform::RankResult& rank) {
    // The position counts from 0: 19 is the twentieth place and belongs to the board, 20 is the
    // first outside it and is shown as 21. The test also covers a player who entered the board
    // between the two calls.
    if (!rank.position || *rank.position < kBoardSize) {
        return;
    }
    const auto id = static_cast<std::size_t>(DisplayLanguage::currentId());
    show(ownRankText.get(), kOwnRankPrefix[id] + std::to_string(*rank.position + 1) + "   " +
                                std::to_string(rank.value.value_or(0)));
}

void Challenge_UI::OnLeaderboardError(const platform::BackendError& error) {
    platform::Log::write("Set or Get Leaderboard Error!\nMassage: " + error.text());
    // The routine gets the pause as it is before the doubling, so failures in a row wait 1, 2, 4,
    // 8, 16 and then 30 s each time.
    startRoutine(fetchAfter(retryDelay_));
    retryDelay_ = std::min(retryDelay_ * 2, kLongestRetrySeconds);
}

// The pause is copied into the routine, so the doubling after its start does not lengthen the
// wait. GetLeaderboard checks the session again once the wait is over.
platform::Routine Challenge_UI::fetchAfter(double seconds) {
    co_await platform::WaitSeconds{seconds};
    GetLeaderboard();
}
