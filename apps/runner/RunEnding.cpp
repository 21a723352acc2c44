/*
 * Reads the level's MainLine and puts into words and JSON how its run stands. outcomeOf() reduces
 * three flags to one Outcome, and both the closing sentence and the JSON state are derived from
 * it, so the two agree. Each public function looks the line up itself and copes with a scene that
 * has none.
 */
#include "RunEnding.h"

#include "main/MainLine.h"
#include "platform/core/World.h"

namespace corvalis_app {
namespace {

using Tessaro::main::MainLine;

enum class Outcome { Waiting, Running, Reviving, Crashed, Won };

// From the run flags' state table of MainLine.
Outcome outcomeOf(const MainLine& line) {
    // Win is tested first and settles the outcome whatever the other flags say. After that, Over
    // without start means waiting and Over with start means crashed; with Over clear, start
    // separates running from reviving.
    if (line.Win) {
        return Outcome::Won;
    }
    if (line.Over) {
        return line.start ? Outcome::Crashed : Outcome::Waiting;
    }
    return line.start ? Outcome::Running : Outcome::Reviving;
}

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Waiting:
        return "waiting";
    case Outcome::Running:
        return "running";
    case Outcome::Reviving:
        return "reviving";
    case Outcome::Crashed:
        return "crashed";
    case Outcome::Won:
        return "won";
    }
    // Reached only by a value outside the enumerators. As the switch has no default, a compiler
    // can warn when a new outcome is not handled.
    return "";
}

std::string percent(const MainLine& line) { return std::to_string(line.Percentage) + " %"; }

std::string collected(const MainLine& line) {
    // One crown and 3 of 10 diamonds read "1 crown, 3/10 diamonds"; zero crowns takes the plural.
    const int crowns = line.CrownCount;
    return std::to_string(crowns) + (crowns == 1 ? " crown, " : " crowns, ") + std::to_string(line.DiamondCount) +
           "/" + std::to_string(line.gUIObjects.LevelInformation.MaxDiamondCount) + " diamonds";
}

std::string ending(const MainLine& line) {
    switch (outcomeOf(line)) {
    case Outcome::Won:
        return "won: " + percent(line) + ", " + collected(line);
    case Outcome::Crashed:
        return "crashed at " + percent(line);
    case Outcome::Waiting:
        return "time ran out before the first tap";
    case Outcome::Running:
        return "time ran out while running, at " + percent(line) + ", " + collected(line);
    case Outcome::Reviving:
        return "time ran out while reviving, at " + percent(line);
    }
    return "";
}

} // namespace

std::string describeRunEnding(const platform::World& world) {
    const auto* line = world.findComponent<MainLine>();
    return line ? ending(*line) : "the scene has no line (no MainLine): no run to report";
}

nlohmann::json lineRunState(const platform::World& world) {
    const auto* line = world.findComponent<MainLine>();
    if (!line) {
        // nullptr converts to a JSON null, not to an empty object.
        return nullptr;
    }
    const platform::Vec3 at = line->transform().position();
    // The JSON library makes an object of a list whose items are all pairs starting with a string.
    // The three numbers of the position do not fit that form and become an array.
    return {{"ending", ending(*line)},
            {"outcome", outcomeName(outcomeOf(*line))},
            {"position", {at.x, at.y, at.z}},
            {"start", line->start},
            {"Over", line->Over},
            {"Win", line->Win},
            {"Is_Stop", line->Is_Stop},
            {"InEnding", line->InEnding},
            {"EnabledStart", line->EnabledStart},
            {"Percentage", line->Percentage},
            {"LastReturnPercentage", line->LastReturnPercentage},
            {"CrownCount", line->CrownCount},
            {"DiamondCount", line->DiamondCount},
            {"MaxDiamondCount", line->gUIObjects.LevelInformation.MaxDiamondCount}};
}

} // namespace corvalis_app
