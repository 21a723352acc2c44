/*
 * Turns load problems into text, one entry per issue, from the file down to the message.
 */
#include "platform/scene/LoadIssue.h"

namespace platform {

std::string LoadIssue::describe() const {
    // Empty parts are skipped: "a.json: object 'Road': unknown key" has neither component nor
    // field.
    std::string text = file.empty() ? "<scene>" : file;
    if (!object.empty()) {
        text += ": object '" + object + "'";
    }
    if (!component.empty()) {
        text += ": component '" + component + "'";
    }
    if (!field.empty()) {
        text += ": field '" + field + "'";
    }
    return text + ": " + message;
}

std::string describeIssues(const std::vector<LoadIssue>& issues) {
    std::string text;
    for (const auto& issue : issues) {
        text += issue.describe() + "\n";
    }
    return text;
}

} // namespace platform
