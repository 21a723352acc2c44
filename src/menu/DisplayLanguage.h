#pragma once

#include <optional>
#include <string>
#include <vector>

// The display language chosen by the player: the integer preference `Language`, the index into
// every five-entry text table (0 simplified Chinese, the default; 1 traditional Chinese;
// 2 English; 3 Japanese; 4 the fifth set). Localised elements read it on every frame, since
// nothing announces a change.
class DisplayLanguage {
public:
    static constexpr int kCount = 5;
    static constexpr int kDefaultId = 0;

    // The environment variables that name the system's language, in the order they count;
    // empty when unset.
    struct Locale {
        std::string language; // LANGUAGE: a colon list, its first entry counts
        std::string lcAll;
        std::string lcMessages;
        std::string lang;
    };

    // The stored id. A first start, with nothing stored, takes it from the system locale and
    // stores it, so the player's own choice is the only thing that changes it afterwards.
    // Only language buttons write it, but the store is a file the player can edit: an id
    // outside 0..4 reads as the default 0, so every element agrees on one language.
    static int currentId();

    // The language the first set variable of LOCALE names ("zh_TW.UTF-8" names 1), or none
    // for a locale the game has no texts for ("C", "POSIX", "fr_FR"). The fifth set is
    // never named by a locale: it is only chosen in the game.
    static std::optional<int> idForLocale(const Locale& locale);
    // This process's locale variables.
    static Locale systemLocale();

    // The entry of TABLE for ID. A table shorter than ID falls back to its first entry; an
    // empty table gives empty text. The reference lives as long as TABLE.
    static const std::string& entry(const std::vector<std::string>& table, int id);
    static const std::string& entry(const std::vector<std::string>& table) {
        return entry(table, currentId());
    }
};
