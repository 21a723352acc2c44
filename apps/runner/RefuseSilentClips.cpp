#include "RefuseSilentClips.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipLoader.h"
#include "platform/core/Asset.h"
#include "platform/core/Log.h"

namespace corvalis_app {
namespace {

using Refusals = std::map<std::filesystem::path, std::string>;

// The clip loader gives its reason only to the log.
std::shared_ptr<const platform::AudioClip> loadHearingWhy(const std::filesystem::path& file, std::string& said) {
    platform::Log::setListener(
        [](std::string_view line, void* text) {
            auto& out = *static_cast<std::string*>(text);
            out += (out.empty() ? "" : "; ") + std::string(line);
        },
        &said);
    auto clip = platform::loadClip(file);
    platform::Log::setListener(nullptr, nullptr);
    return clip;
}

} // namespace

void refuseSilentClips() {
    platform::AssetLoaders::registerLoader<platform::AudioClip>(
        [refused = std::make_shared<Refusals>()](const std::filesystem::path& file,
                                                  std::string& error) -> std::shared_ptr<const platform::AudioClip> {
            if (const auto known = refused->find(file); known != refused->end()) {
                error = known->second;
                return nullptr;
            }
            std::string said;
            auto clip = loadHearingWhy(file, said);
            if (clip->frames() > 0) {
                return clip;
            }
            error = said.empty() ? "the clip '" + file.string() + "' holds no sound"
                                 : "the clip cannot be decoded (" + said + ")";
            (*refused)[file] = error;
            return nullptr;
        });
}

} // namespace corvalis_app
