#pragma once

#include <span>
#include <string>
#include <vector>

namespace corvalis_app {

// Encodes interleaved float audio (1 or 2 channels) as Ogg Vorbis at QUALITY (-0.1 .. 1.0).
// The stream serial number is fixed, so the same samples always give the same bytes and a
// rebuilt asset does not churn. Returns false with ERROR set when libvorbis refuses the format.
bool encodeOggVorbis(std::span<const float> interleaved, int channels, int rate, float quality,
                     std::vector<unsigned char>& out, std::string& error);

} // namespace corvalis_app
