#pragma once

#include <string>
#include <vector>

namespace platform {

// One problem found in a scene or template file, located as precisely as we can.
struct LoadIssue {
    std::string file;
    std::string object;    // path of names from the root, "Road/Block 3"
    std::string component; // type name, when the problem is in a component
    std::string field;     // "mainObjects.Speed", "cubes[2]"
    std::string message;

    std::string describe() const;
};

std::string describeIssues(const std::vector<LoadIssue>& issues);

} // namespace platform
