#include "menu/DisplayLanguage.h"

#include "main/PlayerRecords.h"
#include "platform/prefs/Preferences.h"

int DisplayLanguage::currentId() {
    const int id = platform::Preferences::store().getInt(Tessaro::main::PreferenceKeys::Language);
    return id >= 0 && id < kCount ? id : 0;
}

const std::string& DisplayLanguage::entry(const std::vector<std::string>& table, int id) {
    static const std::string none;
    if (table.empty()) {
        return none;
    }
    if (id < 0 || static_cast<std::size_t>(id) >= table.size()) {
        return table.front();
    }
    return table[static_cast<std::size_t>(id)];
}
