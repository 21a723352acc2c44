/*
 * Decides which entry of a localised text table is shown. currentId reads the stored language and,
 * on a first start, derives it from the locale variables; entry then indexes the table, with
 * fallbacks for short or empty ones. Locale names are parsed without codeset or modifier, and the
 * territory matters for Chinese alone.
 */
#include "menu/DisplayLanguage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "main/PlayerRecords.h"
#include "platform/prefs/Preferences.h"

namespace {

constexpr int kSimplifiedChinese = 0;
constexpr int kTraditionalChinese = 1;
constexpr int kEnglish = 2;
constexpr int kJapanese = 3;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string lowered(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative char values
    // other than EOF.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// LANGUAGE_TERRITORY.CODESET@MODIFIER, as locale names go; "zh-TW" is read as "zh_TW".
std::optional<int> idForLocaleName(std::string_view name) {
    // "zh_TW.UTF-8" is cut to "zh_TW", then split into "zh" and "tw", giving 1; "zh" or "zh_CN"
    // gives 0.
    name = name.substr(0, name.find_first_of(".@"));
    const std::size_t separator = name.find_first_of("_-");
    const std::string language = lowered(name.substr(0, separator));
    const std::string territory = separator == std::string_view::npos ? "" : lowered(name.substr(separator + 1));
    if (language == "zh") {
        const bool traditional = territory == "tw" || territory == "hk" || territory == "mo";
        return traditional ? kTraditionalChinese : kSimplifiedChinese;
    }
    if (language == "en") {
        return kEnglish;
    }
    if (language == "ja") {
        return kJapanese;
    }
    return std::nullopt;
}

} // namespace

int DisplayLanguage::currentId() {
    platform::PreferenceStore& store = platform::Preferences::store();
    const std::string_view key = Tessaro::main::PreferenceKeys::Language;
    // Asks has() because a missing key reads as 0, which is also a valid id.
    if (!store.has(key)) {
        store.setInt(key, idForLocale(systemLocale()).value_or(kDefaultId));
    }
    const int id = store.getInt(key);
    return id >= 0 && id < kCount ? id : kDefaultId;
}

std::optional<int> DisplayLanguage::idForLocale(const Locale& locale) {
    const std::string_view language = std::string_view(locale.language).substr(0, locale.language.find(':'));
    for (const std::string_view name : {language, std::string_view(locale.lcAll),
                                        std::string_view(locale.lcMessages), std::string_view(locale.lang)}) {
        if (!name.empty()) {
            // The first non-empty name decides even when it has no match: LANGUAGE "fr" with LANG
            // "en_US" gives none, not English.
            return idForLocaleName(name);
        }
    }
    return std::nullopt;
}

DisplayLanguage::Locale DisplayLanguage::systemLocale() {
    return {environment("LANGUAGE"), environment("LC_ALL"), environment("LC_MESSAGES"), environment("LANG")};
}

const std::string& DisplayLanguage::entry(const std::vector<std::string>& table, int id) {
    // Static, so the returned reference outlives the call.
    static const std::string none;
    if (table.empty()) {
        return none;
    }
    if (id < 0 || static_cast<std::size_t>(id) >= table.size()) {
        return table.front();
    }
    return table[static_cast<std::size_t>(id)];
}
