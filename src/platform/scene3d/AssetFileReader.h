#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/FieldCodec.h"

namespace platform {

// Reads a JSON asset file (a material, a sprite sheet entry, a render texture) into a
// described record with the same codecs as scene fields. Asset files stand alone, so
// object references are refused. Problems are collected as "file: field: message".
class AssetFileReader final : public FieldReadContext {
public:
    explicit AssetFileReader(std::filesystem::path file) : file_(std::move(file)) {}

    // Fills RECORD from the file; false, with the problems in errorText(), when the file is
    // missing, is not JSON, or has unknown fields or wrong value types.
    template <class Record>
    bool read(Record& record) {
        Json value;
        if (!parse(value)) {
            return false;
        }
        detail::readRecordFields(fieldsOf<Record>(), &record, value, *this);
        return problems_.empty();
    }

    // Every problem found, one per line.
    std::string errorText() const;

    void error(const std::string& message) override;
    void pushPath(const std::string& segment) override { path_.push_back(segment); }
    void popPath() override { path_.pop_back(); }
    void resolveObject(const Json& reference, std::function<void(GameObject*)> assign) override;
    void resolveComponent(const Json& reference, const std::string& wantedTypeName,
                          std::function<Component*(GameObject&)> find,
                          std::function<void(Component*)> assign) override;
    std::shared_ptr<const Template> loadTemplate(const std::string& path) override;
    std::shared_ptr<const void> loadAsset(std::type_index type, const std::string& path) override;

private:
    bool parse(Json& value);

    std::filesystem::path file_;
    std::vector<std::string> path_;
    std::vector<std::string> problems_;
};

} // namespace platform
