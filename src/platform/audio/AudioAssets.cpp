// Level data names clips by path ("music/demo.ogg"); this teaches the asset cache to load them.
#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipLoader.h"
#include "platform/core/Asset.h"

namespace platform {
namespace {

// Never refuses a file: one that cannot be decoded is logged and plays as silence.
[[maybe_unused]] const bool registered = [] {
    AssetLoaders::registerLoader<AudioClip>(
        [](const std::filesystem::path& file, std::string&) { return loadClip(file); });
    return true;
}();

} // namespace
} // namespace platform
