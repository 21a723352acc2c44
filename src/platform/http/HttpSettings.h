#pragma once

#include <cstddef>
#include <string>

namespace platform {

struct HttpSettings {
    // A PEM file of the certificates to trust instead of the system's store (a local
    // server's self-signed certificate); empty for the system's store.
    std::string caFile;
    // Longer answers fail as HttpFailure::TooLarge rather than fill memory.
    std::size_t maxResponseBytes = 8u << 20;
};

} // namespace platform
