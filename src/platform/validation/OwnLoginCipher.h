#pragma once
// The own-server log-in's cipher, which the game and corvalis-server must apply byte for
// byte alike: AES-256-CBC with PKCS#7 padding (a full block when the text fills whole
// blocks), the key SHA-256 of the token's UTF-8 bytes, one fixed 16-byte IV both ways, and
// standard padded Base64 on the wire. Equal texts give equal cipher texts: it hides nothing
// from a listener who also sees the token, so it only travels inside verified TLS.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class OwnLoginCipher {
public:
    static constexpr std::size_t kIvBytes = 16;

    // Empty text or token: empty. Throws std::invalid_argument on an IV of another size.
    static std::string encrypt(std::string_view text, std::string_view token, std::string_view iv);
    // Empty cipher text or token: empty. Nothing on bad Base64 (not strict, padded, standard),
    // a length that is no whole number of blocks, or bad padding.
    static std::optional<std::string> decrypt(std::string_view base64, std::string_view token, std::string_view iv);

    static std::string base64Encode(std::string_view bytes);
    // Strict: standard alphabet, padded to whole quads, no white space, unused bits zero.
    static std::optional<std::string> base64Decode(std::string_view text);
    static std::string sha256(std::string_view bytes); // 32 raw bytes
};

} // namespace platform
