#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace platform {
class World;
}

namespace corvalis_app {

// How the run in WORLD stands once its frames are played, read off the level's line: the
// run's closing log line ("won: 100 %, 3 crowns, 10/10 diamonds", "crashed at 27 %", that the
// time ran out before the first tap, while running or while reviving, or that the scene has
// no line).
std::string describeRunEnding(const platform::World& world);

// The line's run state for the summary: that closing line, the outcome ("won", "crashed",
// "running", "waiting" for the first tap, "reviving"), the run flags, the percentage, the
// crowns and diamonds. Null when the scene has no line.
nlohmann::json lineRunState(const platform::World& world);

} // namespace corvalis_app
