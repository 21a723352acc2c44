#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace platform {

// A resource named by its path under the asset folders (e.g. "music/demo.ogg").
// Level data names it; the loader registered for T turns the file into a T.
template <class T>
struct Asset {
    std::string path;
    std::shared_ptr<const T> resource;

    const T* get() const { return resource.get(); }
    const T* operator->() const { return resource.get(); }
    explicit operator bool() const { return resource != nullptr; }
};

// Where asset files are looked up: the shipped assets folder first, then the folder of
// files generated at build time. Paths are relative; absolute paths and ".." are refused
// so level data cannot reach outside the asset folders.
class AssetPaths {
public:
    static void setRoots(std::vector<std::filesystem::path> roots);
    static const std::vector<std::filesystem::path>& roots();
    static std::optional<std::filesystem::path> resolve(const std::string& relative);
    static bool isSafeRelative(const std::string& relative);
    // Why RELATIVE is refused ("must be relative", ...), or empty when it is safe. A NUL is
    // refused too: the file system would silently read the path only up to it.
    static std::string pathProblem(const std::string& relative);
};

// Loaders by resource type, and a cache so a clip or texture used by many objects loads once.
// A loader returns null and explains in ERROR when the file cannot be used.
class AssetLoaders {
public:
    using Loader = std::function<std::shared_ptr<const void>(const std::filesystem::path& file, std::string& error)>;

    template <class T>
    static void registerLoader(std::function<std::shared_ptr<const T>(const std::filesystem::path&, std::string&)> load) {
        registerErased(typeid(T), [load](const std::filesystem::path& file, std::string& error) {
            return std::shared_ptr<const void>(load(file, error));
        });
    }
    static void registerErased(std::type_index type, Loader loader);
    // Null with ERROR set when the path does not resolve or the loader refuses the file.
    // Null with ERROR empty when the file exists but no loader for the type is registered.
    static std::shared_ptr<const void> load(std::type_index type, const std::string& path, std::string& error);
    static void clearCache();
};

} // namespace platform
