#include "platform/validation/OwnLoginCipher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using platform::OwnLoginCipher;

namespace {

const std::string kIv("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);

} // namespace

// Cipher texts made with the openssl command line (enc -aes-256-cbc, the key SHA-256 of the
// token), so both sides are held to the same bytes, not to each other.
TEST(OwnLoginCipher, MatchesKnownVectorsBothWays) {
    struct Vector {
        std::string token, text, wire;
    };
    const std::string& iv = kIv;
    const Vector vectors[] = {
        {"corvalis-token", "ann@example.com", "iMKf+u6KP8d2kP2eFgTCyQ=="},
        {"corvalis-token", "0123456789abcdef", "1oQcF6+QcTD51nnpFlJfMfFKnTepRlxr6yzMsWY/l0Y="}, // a full pad block
        {"短信令牌", "密码パスワード", "XkCiJMzs+nNCjuzN8nap0DjLbt0HknkQ22Kpbg1cDbs="},
        {"t", "a", "muIGnk530MHbQnofuejH9A=="},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(OwnLoginCipher::encrypt(v.text, v.token, iv), v.wire) << v.text;
        EXPECT_EQ(OwnLoginCipher::decrypt(v.wire, v.token, iv), v.text) << v.wire;
    }
}

TEST(OwnLoginCipher, EmptyTextOrTokenIsEmptyAndUnreadableAnswersAreNothing) {
    const std::string& iv = kIv;
    EXPECT_EQ(OwnLoginCipher::encrypt("", "token", iv), "");
    EXPECT_EQ(OwnLoginCipher::encrypt("text", "", iv), "");
    EXPECT_EQ(OwnLoginCipher::decrypt("", "token", iv), "");
    EXPECT_EQ(OwnLoginCipher::decrypt("iMKf+u6KP8d2kP2eFgTCyQ==", "", iv), "");
    const char* unreadable[] = {
        "!!not base64!!",
        "iMKf+u6KP8d2kP2eFgTCyQ",     // unpadded
        "iMKf-u6KP8d2kP2eFgTCyQ==",   // the URL alphabet
        "iMKf+u6K P8d2kP2eFgTCyQ==",  // white space
        "YWJj",                       // three bytes: no whole block
        "iMKf+u6KP8d2kP2eFgTCyR==",   // unused bits set
    };
    for (const char* wire : unreadable) EXPECT_EQ(OwnLoginCipher::decrypt(wire, "corvalis-token", iv), std::nullopt) << wire;
    // A whole block under the wrong key: its padding does not read.
    EXPECT_EQ(OwnLoginCipher::decrypt("iMKf+u6KP8d2kP2eFgTCyQ==", "other-token", iv), std::nullopt);
    EXPECT_THROW(OwnLoginCipher::encrypt("a", "t", "short"), std::invalid_argument);
}

TEST(OwnLoginCipher, Base64RoundTripsEveryTailLength) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\xfb\xff", 2), "+/8="}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(OwnLoginCipher::base64Encode(bytes), text);
        EXPECT_EQ(OwnLoginCipher::base64Decode(text), bytes) << text;
    }
    EXPECT_EQ(OwnLoginCipher::base64Decode("Zg=a"), std::nullopt);
    EXPECT_EQ(OwnLoginCipher::base64Decode("Z==="), std::nullopt);
}
