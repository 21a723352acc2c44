#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RunCorvalis.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

using levelgen_test::readFile;
using levelgen_test::runCorvalis;

class PlayTest : public testing::Test {
protected:
    corvalis_test::TempFolder temp_{"levelgen-play"};
    const fs::path& folder_ = temp_.path();
};

std::vector<int> completedPercentages(const std::string& log) {
    std::vector<int> percentages;
    std::istringstream lines(log);
    const std::string prefix = "Completed : ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) == 0 && line.back() == '%') {
            percentages.push_back(std::stoi(line.substr(prefix.size())));
        }
    }
    return percentages;
}

// The demo played by its guides is won with everything on the path collected, perfect, and
// two runs write the same log and summary.
TEST_F(PlayTest, AutoplayWinsTheDemoPerfectlyTheSameWayEveryTime) {
    std::vector<std::string> logs;
    std::vector<std::string> summaries;
    for (int run = 0; run < 2; ++run) {
        const fs::path prefs = folder_ / ("prefs" + std::to_string(run));
        const fs::path log = folder_ / ("log" + std::to_string(run));
        const fs::path summary = folder_ / ("summary" + std::to_string(run));
        ASSERT_EQ(runCorvalis("run Demo --autoplay --seconds 100 --prefs '" + prefs.string() + "' --log '" +
                                  log.string() + "' --summary '" + summary.string() +
                                  "' --summary-of MainLine --summary-of Diamond",
                              folder_),
                  0)
            << readFile(folder_ / "err");
        logs.push_back(readFile(log));
        summaries.push_back(readFile(summary));
    }
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(summaries[0], summaries[1]);

    const std::vector<int> percentages = completedPercentages(logs[0]);
    ASSERT_FALSE(percentages.empty()) << logs[0];
    EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()) &&
                std::adjacent_find(percentages.begin(), percentages.end()) == percentages.end());
    EXPECT_GT(percentages.size(), 80u);
    EXPECT_EQ(percentages.back(), 100);

    const auto summary = nlohmann::json::parse(summaries[0]);
    const auto& line = summary["components"]["MainLine"].at(0)["fields"];
    EXPECT_EQ(line["Win"], true);
    EXPECT_EQ(line["Over"], false);
    EXPECT_EQ(line["Percentage"], 100);
    EXPECT_EQ(line["CrownCount"], 3);
    const auto& run = summary["line"];
    EXPECT_EQ(run["Win"], true);
    EXPECT_EQ(run["DiamondCount"], run["MaxDiamondCount"]);
    EXPECT_EQ(run["DiamondCount"], summary["components"]["Diamond"].size());
    EXPECT_GE(run["DiamondCount"], 8);
    const auto& preferences = summary["preferences"];
    EXPECT_EQ(preferences["DemoPercentage"]["value"], 100);
    EXPECT_EQ(preferences["DemoPerfect_HasCrown"]["value"], 1);
    // Enough for the reward skin, in the demo alone.
    EXPECT_EQ(preferences["2024Mid-Autumn_mooncake_count"]["value"], 5);
    EXPECT_EQ(logs[0].substr(logs[0].rfind("won:")), "won: 100 %, 3 crowns, 10/10 diamonds\n");
}

// The stress level really plays: its automatic guides turn the line at every corner, it
// picks up the diamonds it passes and fires the movers halfway along each run.
TEST_F(PlayTest, StressBenchPlaysItsGeneratedLevel) {
    ASSERT_EQ(runCorvalis("bench stress --segments 10 --frames 200", folder_), 0) << readFile(folder_ / "err");
    const std::string report = readFile(folder_ / "out");
    // 10 legs: a line, 10 road blocks, 11 corner squares, 100 decorations, 9 guides and their
    // parent, 20 diamonds, 10 mover triggers. In 200 frames the line runs 24.9 units: 3 legs and
    // the first diamond of the fourth, 2.5 units into it, short of its mover.
    for (const char* expected : {"segments: 10\n", "objects: 162\n", "frames: 200 at 120 fps\n",
                                 "line: (15.000, 0.000, 9.875), last segment reached 4 of 10 (3 corners turned)",
                                 "diamonds collected: 7 of 20\n", "movers fired: 3 of 10\n"}) {
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
    }
    ASSERT_EQ(runCorvalis("bench stress --segments 10 --frames 200 --up-roads 2", folder_), 0)
        << readFile(folder_ / "err");
    EXPECT_NE(readFile(folder_ / "out").find("objects: 182\n"), std::string::npos);
    EXPECT_NE(readFile(folder_ / "out").find("rising pieces risen: "), std::string::npos);
    EXPECT_EQ(runCorvalis("bench stress --segments 0", folder_), 2);
}

} // namespace
