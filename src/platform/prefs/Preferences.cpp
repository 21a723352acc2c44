#include "platform/prefs/Preferences.h"

#include <filesystem>
#include <string>

#include <unistd.h>

namespace platform {
namespace {

std::unique_ptr<PreferenceStore>& slot() {
    static std::unique_ptr<PreferenceStore> installed;
    return installed;
}

} // namespace

PreferenceStore& Preferences::store() {
    auto& installed = slot();
    if (!installed) {
        // A fresh folder of this process's own, saved only on flush: a store that starts empty.
        auto folder = std::filesystem::temp_directory_path() / ("corvalis-unsaved-" + std::to_string(getpid()));
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        installed = std::make_unique<PreferenceStore>(folder, SavePolicy::OnFlush);
    }
    return *installed;
}

void Preferences::install(std::unique_ptr<PreferenceStore> store) { slot() = std::move(store); }

} // namespace platform
