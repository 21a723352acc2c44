#pragma once

#include <string>
#include <vector>

// The display language chosen by the player: the integer preference `Language`, the index into
// every five-entry text table (0 simplified Chinese, the default; 1 traditional Chinese;
// 2 English; 3 Japanese; 4 the fifth set). Localised elements read it on every frame, since
// nothing announces a change.
class DisplayLanguage {
public:
    static constexpr int kCount = 5;

    // The stored id. Only language buttons write it, but the store is a file the player can
    // edit: an id outside 0..4 reads as the default 0, so every element agrees on one language.
    static int currentId();

    // The entry of TABLE for ID. A table shorter than ID falls back to its first entry; an
    // empty table gives empty text. The reference lives as long as TABLE.
    static const std::string& entry(const std::vector<std::string>& table, int id);
    static const std::string& entry(const std::vector<std::string>& table) {
        return entry(table, currentId());
    }
};
