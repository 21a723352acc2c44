#pragma once

#include <optional>
#include <string>
#include <string_view>

// The own-server log-in's cipher as the log-in screens use it: a thin face over
// platform::OwnLoginCipher, which corvalis-server shares byte for byte. It holds nothing:
// the IV is the client configuration's (ownLoginIvHex), handed in with each call.
class PHPServerEncryption {
public:
    // Empty when CONTENT or KEY (the app token) is empty.
    static std::string PHPEncrypt(std::string_view content, std::string_view key, std::string_view iv);
    // Empty when CONTENT or KEY is empty; nothing when CONTENT does not decipher (not strict
    // Base64, not whole blocks, bad padding).
    static std::optional<std::string> PHPDecrypt(std::string_view content, std::string_view key,
                                                 std::string_view iv);

    // The 16 IV bytes of 32 hex digits; nothing for any other text.
    static std::optional<std::string> IvFromHex(std::string_view hex);
};
