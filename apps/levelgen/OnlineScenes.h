#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "LevelPreview.h"

namespace levelgen {

using FiveTexts = std::array<std::string, 5>;
using TextKeys = std::vector<std::pair<std::string, FiveTexts>>;

// The online screens as front.json's "account" and "challenge" sections give them: their
// texts by key, the challenge level and the board's statistic. The build indices come from
// the build list (the scene buttons load by index).
struct OnlineDescription {
    TextKeys accountTexts;   // "HomeButton" labels Home's button to the account screen
    TextKeys challengeTexts; // "HomeButton" likewise
    std::string challengeLevel;
    std::string leaderboard;
    struct Indices {
        int account = -1, challenge = -1, challengeLevel = -1;
    } indices;
};

// Nothing, without error, when FRONT has neither section.
std::optional<OnlineDescription> parseOnlineDescription(const nlohmann::json& front,
                                                        std::vector<std::string>& errors);

// "Account": the stored account, the recovery e-mail, the rename form, back to Home.
nlohmann::json makeAccountScene(const OnlineDescription& online);
// "Challenge": the challenge level's name and the player's best, the top twenty and the
// player's own place, a button into the level, back to Home.
nlohmann::json makeChallengeScene(const OnlineDescription& online, const LevelLook& level);

// Home's buttons to both screens, and the texts they use.
nlohmann::json onlineHomeButtons(const OnlineDescription& online);
TextKeys onlineHomeTexts(const OnlineDescription& online);

} // namespace levelgen
