/*
 * Encrypts and decrypts text with AES-256 in CBC mode, carrying the ciphertext as Base64. The key
 * is the SHA-256 digest of the token, whose 32 bytes match the key length the cipher needs. Both
 * directions first throw on an IV of the wrong size, then return an empty string for empty input
 * or an empty token. Later failures differ: encrypt gives an empty string, decrypt gives no value.
 */
#include "platform/validation/OwnLoginCipher.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace platform {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A character's position in the alphabet is its 6-bit value; -1 marks anything else, including
// '='.
int sextet(char c) {
    const auto at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Lets unique_ptr release the OpenSSL context on every return path.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

const unsigned char* bytesOf(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Nothing when OpenSSL refuses (on decryption: bad padding).
std::optional<std::string> aes256Cbc(std::string_view in, std::string_view key, std::string_view iv, bool encrypt) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    // OpenSSL takes the key and IV as bare pointers and reads 32 and 16 bytes from them, so the
    // caller must ensure those sizes; sha256 and requireIv do so here.
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, bytesOf(key), bytesOf(iv),
                                      encrypt ? 1 : 0) != 1) {
        return std::nullopt;
    }
    // Leaves room for padding, which adds 1 to 16 bytes on encryption: 16 bytes of input become
    // 32. The resize below trims the excess.
    std::string out(in.size() + 2 * EVP_MAX_BLOCK_LENGTH, '\0');
    auto* at = reinterpret_cast<unsigned char*>(out.data());
    int updated = 0;
    int finished = 0;
    // The final call writes after the bytes already produced, hence the offset by `updated`.
    if (EVP_CipherUpdate(context.get(), at, &updated, bytesOf(in), static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), at + updated, &finished) != 1) {
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(updated + finished));
    return out;
}

void requireIv(std::string_view iv) {
    if (iv.size() != OwnLoginCipher::kIvBytes) {
        throw std::invalid_argument("the own-login IV must be 16 bytes");
    }
}

} // namespace

std::string OwnLoginCipher::sha256(std::string_view bytes) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(bytesOf(bytes), bytes.size(), digest.data());
    return std::string(digest.begin(), digest.end());
}

std::string OwnLoginCipher::base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = bytes.size() - at;
        // Packs up to three bytes into 24 bits and reads them back as four 6-bit values. The
        // single byte "M" (0x4D) gives 19 and 16, hence "TQ==". The casts to unsigned char keep
        // bytes above 0x7F from sign-extending.
        unsigned group = static_cast<unsigned char>(bytes[at]) << 16;
        if (left > 1) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[at + 2]);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

std::optional<std::string> OwnLoginCipher::base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        // Padding counts only at the end of the last group, so "TQ==" has 2. An '=' anywhere else
        // reaches sextet and is rejected.
        const std::size_t padding = last ? (text[at + 3] == '=') + (text[at + 2] == '=' && text[at + 3] == '=') : 0;
        unsigned group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int value = k < 4 - padding ? sextet(text[at + k]) : 0;
            if (value < 0) {
                return std::nullopt;
            }
            group = group << 6 | static_cast<unsigned>(value);
        }
        // Bits that the padding drops must be zero, so each text has one encoding.
        if ((padding == 1 && (group & 0xFF)) || (padding == 2 && (group & 0xFFFF))) {
            // "TR==" ends here: it would yield the same byte as "TQ==" but leaves a bit set below
            // it.
            return std::nullopt;
        }
        out += static_cast<char>(group >> 16);
        if (padding < 2) out += static_cast<char>(group >> 8 & 0xFF);
        if (padding < 1) out += static_cast<char>(group & 0xFF);
    }
    return out;
}

std::string OwnLoginCipher::encrypt(std::string_view text, std::string_view token, std::string_view iv) {
    requireIv(iv);
    if (text.empty() || token.empty()) {
        return {};
    }
    const auto cipher = aes256Cbc(text, sha256(token), iv, true);
    return cipher ? base64Encode(*cipher) : std::string();
}

std::optional<std::string> OwnLoginCipher::decrypt(std::string_view base64, std::string_view token,
                                                   std::string_view iv) {
    requireIv(iv);
    if (base64.empty() || token.empty()) {
        return std::string();
    }
    const auto cipher = base64Decode(base64);
    // CBC with padding yields at least one whole 16-byte block, so any other length cannot be
    // ciphertext from encrypt.
    if (!cipher || cipher->empty() || cipher->size() % 16 != 0) {
        return std::nullopt;
    }
    // No value comes back if the padding check fails, as it usually does with a different token.
    return aes256Cbc(*cipher, sha256(token), iv, false);
}

} // namespace platform
