#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvalis_app {

// Generates the level scene OUT from the track file TRACK_FILE, with the asset folders set
// up: every problem of the track, its music or the scene made is printed and nothing is
// written then.
bool makeLevelFromTrack(const std::string& trackFile, const std::filesystem::path& out);

// A level made from a song of one's own, into an asset folder.
struct SongLevelRequest {
    std::filesystem::path song;
    std::filesystem::path assets; // the folder written to
    std::filesystem::path scene;  // the scene file, relative paths inside ASSETS
    std::string name;             // empty: the scene file's stem
    std::string density = "normal";
    unsigned seed = 1;
    // The folder's own Home and Menu are written again with the level listed. A folder searched
    // after the one holding the game's menu (the player's data folder) needs none: the game
    // lists the levels of every folder's front description when its menu opens.
    bool writeFrontScenes = true;
};

// Analyses the song, writes its clip, its track and its scene into the asset folder and adds
// the level to the folder's build list and front description (regenerating its Home and Menu
// when asked), printing where each went; nothing, with the cause printed, when any step fails.
// Returns the level's name.
std::optional<std::string> makeSongLevel(const SongLevelRequest& request);

// `make-level --from-audio SONG ...`: ARGS are make-level's.
int makeLevelFromAudio(const std::vector<std::string>& args);

} // namespace corvalis_app
