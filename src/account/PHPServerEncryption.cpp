/*
 * Hands enciphering and deciphering on to OwnLoginCipher and turns the configured hex text into
 * the raw IV bytes that both calls take.
 */
#include "account/PHPServerEncryption.h"

#include "platform/validation/OwnLoginCipher.h"

namespace {

// Gives 0 to 15, or -1 for any other character, so that a bad one cannot pass for the digit 0.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string PHPServerEncryption::PHPEncrypt(std::string_view content, std::string_view key, std::string_view iv) {
    return platform::OwnLoginCipher::encrypt(content, key, iv);
}

std::optional<std::string> PHPServerEncryption::PHPDecrypt(std::string_view content, std::string_view key,
                                                           std::string_view iv) {
    return platform::OwnLoginCipher::decrypt(content, key, iv);
}

std::optional<std::string> PHPServerEncryption::IvFromHex(std::string_view hex) {
    // The fixed length is even, which keeps hex[at + 1] inside the text below.
    if (hex.size() != 2 * platform::OwnLoginCipher::kIvBytes) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t at = 0; at < hex.size(); at += 2) {
        const int high = hexValue(hex[at]);
        const int low = hexValue(hex[at + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // For "7f" this is 7 * 16 + 15 = 127.
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}
