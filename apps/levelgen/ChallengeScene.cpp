/*
 * Builds the challenge scene: a board of places, the lines for the level, the best result and the
 * player's own rank, and the buttons to play or go home. The board's elements and the reference
 * lists of the Challenge_UI component come from the same id functions and the same place count, so
 * entry i of both lists points at row i of the board.
 */
#include <string>

#include "OnlineScenes.h"
#include "UiJson.h"

namespace levelgen {
namespace {

using namespace ui;
using scene::component;
using scene::refTo;

// Sets both the rows drawn and the references handed to the component, so the two stay equal in
// length.
constexpr int kPlaces = 20;
constexpr int kPlacesPerColumn = 10;

// PLACE counts from 0 here, while the row's name and the number shown count from 1: the first row
// is Place1 and holds boardName0.
std::string nameId(int place) {
    return "boardName" + std::to_string(place);
}
std::string scoreId(int place) {
    return "boardScore" + std::to_string(place);
}

// Two columns of ten: the place, the name (the scene's "---" until the board names it) and the score.
Json board() {
    Json made = element("Board", "", {rect(0, -40, 1700, 640)});
    made["children"] = Json::array();
    for (int place = 0; place < kPlaces; ++place) {
        const double x = place < kPlacesPerColumn ? -430 : 430;
        // The remainder restarts the height for the second column. Place 13 gives x 430 and y 270
        // - 60 * 3 = 90; the last row of each column is at -270.
        const double y = 270 - 60.0 * (place % kPlacesPerColumn);
        Json row = element("Place" + std::to_string(place + 1), "", {rect(x, y, 820, 56)});
        row["children"] = {plainText("Place", "", rect(-340, 0, 100, 56), 36, std::to_string(place + 1) + ".",
                                     "MiddleRight"),
                           plainText("Name", nameId(place), rect(0, 0, 520, 56), 36, "---", "MiddleLeft"),
                           plainText("Score", scoreId(place), rect(330, 0, 160, 56), 36, "0", "MiddleRight")};
        made["children"].push_back(std::move(row));
    }
    made["children"].push_back(needLogInNotice("needLogIn", fullScreen()));
    return made;
}

} // namespace

// The level's names come from LEVEL and the leaderboard's from ONLINE, whose indices must be set
// before this call because the Play button stores the challenge level's index.
Json makeChallengeScene(const OnlineDescription& online, const LevelLook& level) {
    Json names = Json::array(), scores = Json::array();
    for (int place = 0; place < kPlaces; ++place) {
        names.push_back(refTo(nameId(place)));
        scores.push_back(refTo(scoreId(place)));
    }
    // Each id named here needs an element below that declares it: levelLine, bestLine and ownRank
    // among the children, needLogIn inside the board.
    Json ui = component("Challenge_UI", {{"ChallengeLevelName", level.levelName},
                                         {"CompareLevelName", level.compareLevelName},
                                         {"LeaderboardName", online.leaderboard},
                                         {"leaderboardNameTexts", names},
                                         {"leaderboardScoreTexts", scores},
                                         {"LevelNameText", refTo("levelLine")},
                                         {"ScoreText", refTo("bestLine")},
                                         {"ownRankText", refTo("ownRank")},
                                         {"needLogInNotice", refTo("needLogIn")}});
    Json children = {
        panel(fullScreen()),
        label("Title", "Title", rect(0, 470, 1000, 100), 72),
        plainText("LevelLine", "levelLine", rect(-400, 370, 900, 70), 44),
        plainText("BestLine", "bestLine", rect(400, 370, 700, 70), 44),
        board(),
        plainText("OwnRank", "ownRank", rect(0, -400, 1200, 60), 40),
        sceneButton("Play", "toLevel", rect(0, -480, 640, 90), online.indices.challengeLevel, "Play", 48),
        sceneButton("Home", "toHome", rect(-800, 470, 240, 80), kHomeIndex, "Home", 36)};
    return Json{{"name", "Challenge"},
                {"objects", {camera(), canvas({textTable(online.challengeTexts), ui}, std::move(children))}}};
}

} // namespace levelgen
