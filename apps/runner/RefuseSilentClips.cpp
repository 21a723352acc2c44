/*
 * Registers an audio clip loader that gives back a decoded clip only when it has frames, and
 * otherwise returns null with a reason.
 */
#include "RefuseSilentClips.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipLoader.h"
#include "platform/core/Asset.h"

namespace corvalis_app {

void refuseSilentClips() {
    using Refusals = std::map<std::filesystem::path, std::string>;
    // The loader outlives this call, so it owns the map through a shared_ptr; copies of the lambda
    // then share one set of refusals.
    platform::AssetLoaders::registerLoader<platform::AudioClip>(
        [refused = std::make_shared<Refusals>()](const std::filesystem::path& file,
                                                  std::string& error) -> std::shared_ptr<const platform::AudioClip> {
            // Only refusals are remembered here: a repeat gets the stored message without another
            // decode.
            if (const auto known = refused->find(file); known != refused->end()) {
                error = known->second;
                return nullptr;
            }
            std::string whySilent;
            auto clip = platform::loadClip(file, &whySilent);
            if (clip->frames() > 0) {
                return clip;
            }
            error = "the clip '" + file.string() + "' plays as silence: " + whySilent;
            (*refused)[file] = error;
            return nullptr;
        });
}

} // namespace corvalis_app
