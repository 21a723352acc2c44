/*
 * Creates a uniquely named temporary directory, makes it the sole asset root and empties the
 * loader cache, then undoes this on destruction. Roots and cache are static state, so two live
 * instances would disturb each other and a test should hold one at a time.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/core/Asset.h"

// A scratch asset folder for one test: files written here load through the asset loaders.
class AssetFolder {
public:
    AssetFolder() {
        // The process id separates test programs running side by side, and the counter separates
        // folders made within one process.
        root_ = std::filesystem::temp_directory_path() /
                ("corvalis-models-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(root_);
        platform::AssetPaths::setRoots({root_});
        platform::AssetLoaders::clearCache();
    }
    ~AssetFolder() {
        platform::AssetLoaders::clearCache();
        platform::AssetPaths::setRoots({});
        // With an error_code, a failed removal is reported there instead of throwing a
        // filesystem_error out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    AssetFolder(const AssetFolder&) = delete;
    AssetFolder& operator=(const AssetFolder&) = delete;

    std::filesystem::path write(const std::string& relative, const std::string& contents) const {
        auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    const std::filesystem::path& root() const { return root_; }

private:
    static int& counter() {
        static int value = 0;
        return value;
    }
    std::filesystem::path root_;
};
