// What the log-in screen tells before anything is sent, and how it reads the back-end's
// failures.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "account/LoginManager.h"
#include "account/PHPServerEncryption.h"
#include "platform/backend/BackendResults.h"

namespace {

using Message = LoginManager::Message;
using platform::BackendError;

constexpr const char* kGood = "ann@example.com";

struct RegisterCase {
    const char* email;
    const char* password;
    const char* userName;
    // Empty when the three inputs raise no problem.
    std::optional<Message> expected;
};

TEST(LoginRules, RegisterChecksInOrder) {
    // The rows fix the limits from both sides: five password characters fail and six pass; names
    // of 3 and 20 units pass, 2 and 21 fail. Rows with several faults fix the order: an empty
    // field is told before anything else, and a bad name before a bad address.
    const RegisterCase cases[] = {
        {kGood, "secret", "ann", std::nullopt},
        {kGood, "12345", "ann", Message::PasswordTooShort},
        {kGood, "密码密码密码", "ann", std::nullopt}, // characters, not bytes
        {kGood, "secret", "abc", std::nullopt},
        {kGood, "secret", "abcdefghijklmnopqrst", std::nullopt},
        {kGood, "secret", "ab", Message::BadUserName},
        {kGood, "secret", "abcdefghijklmnopqrstu", Message::BadUserName},
        {kGood, "secret", "名字", Message::BadUserName},
        {kGood, "secret", "😀😀", std::nullopt}, // two emoji are four UTF-16 units
        {"", "1", "ab", Message::EmptyField},
        {kGood, "1", "", Message::EmptyField}, // before the short password
        {kGood, "", "ann", Message::EmptyField},
        {"ann@example", "secret", "ab", Message::BadUserName}, // the name before the address
        {"ann@example", "secret", "ann", Message::BadEmail},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoginManager::RegisterProblem(c.email, c.password, c.userName), c.expected)
            << c.email << " / " << c.password << " / " << c.userName;
    }
}

TEST(LoginRules, LoginChecksInOrder) {
    // The part after the last dot must be two to seven letters: "co" and "abcdefg" pass, "c" and
    // "abcdefgh" do not, and the digit in "c0m" is refused.
    const std::pair<const char*, std::optional<Message>> cases[] = {
        {"ann@example.com", std::nullopt},
        {"ann@example.c", Message::BadEmail},
        {"ann@example.co", std::nullopt},
        {"ann@example.abcdefg", std::nullopt},
        {"ann@example.abcdefgh", Message::BadEmail},
        {"ann@example.c0m", Message::BadEmail},
        {"ännä_ö@exämple.de", std::nullopt}, // word characters of any script
        {"", Message::EmptyField},
    };
    for (const auto& [email, expected] : cases) {
        EXPECT_EQ(LoginManager::LoginProblem(email, "secret"), expected) << email;
    }
    EXPECT_EQ(LoginManager::LoginProblem(kGood, "12345"), Message::PasswordTooShort);
    // Both inputs are wrong here, and the password's length is told before the address.
    EXPECT_EQ(LoginManager::LoginProblem("not an address", "12345"), Message::PasswordTooShort);
    // An empty field comes before the address check as well, so the order is empty, short,
    // malformed.
    EXPECT_EQ(LoginManager::LoginProblem("not an address", ""), Message::EmptyField);
}

// One code can mean different things depending on the call that failed. A wrong email and password
// pair is a refused registration, a wrong log-in, or just a general failure when resetting. Where
// a call has no message of its own for a code, BackendFailure is expected; ServiceUnavailable is
// the one specific message shared by all three calls.
TEST(LoginRules, FailureCodesByCall) {
    struct Case {
        int code;
        Message onRegister, onLogin, onReset;
    };
    const Case cases[] = {
        {BackendError::kAccountNotFound, Message::BackendFailure, Message::AccountNotFound, Message::AccountNotFound},
        {BackendError::kAccountBanned, Message::BackendFailure, Message::AccountBanned, Message::AccountBanned},
        {BackendError::kInvalidUsernameOrPassword, Message::BackendFailure, Message::BackendFailure,
         Message::BackendFailure},
        {BackendError::kInvalidTitleId, Message::BackendFailure, Message::BackendFailure, Message::BackendFailure},
        {BackendError::kInvalidEmailAddress, Message::BackendFailure, Message::BackendFailure, Message::BadEmail},
        {BackendError::kEmailAddressNotAvailable, Message::EmailTaken, Message::BackendFailure, Message::BackendFailure},
        {BackendError::kUsernameNotAvailable, Message::UserNameTaken, Message::BackendFailure, Message::BackendFailure},
        {BackendError::kServiceUnavailable, Message::ServiceUnavailable, Message::ServiceUnavailable,
         Message::ServiceUnavailable},
        {BackendError::kInvalidEmailOrPassword, Message::RefusedRegistration, Message::WrongLogin,
         Message::BackendFailure},
        {BackendError::kNoAnswer, Message::BackendFailure, Message::BackendFailure, Message::BackendFailure},
        {BackendError::kTooManyAttempts, Message::BackendFailure, Message::BackendFailure, Message::BackendFailure},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoginManager::RegisterFailureMessage(c.code), c.onRegister) << c.code;
        EXPECT_EQ(LoginManager::LoginFailureMessage(c.code), c.onLogin) << c.code;
        EXPECT_EQ(LoginManager::ResetFailureMessage(c.code), c.onReset) << c.code;
    }
}

TEST(PHPServerEncryption, EmptyInOrKeyGivesEmptyAndTheRestRoundTrips) {
    // The result is optional and is dereferenced unchecked, which is fine for these 32 valid
    // digits.
    const std::string iv = *PHPServerEncryption::IvFromHex("000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(PHPServerEncryption::PHPEncrypt("", "token", iv), "");
    EXPECT_EQ(PHPServerEncryption::PHPEncrypt("text", "", iv), "");
    // Decrypting nothing yields a present but empty string. That differs from the missing value
    // that marks a failure further down, so callers can tell the two apart.
    EXPECT_EQ(PHPServerEncryption::PHPDecrypt("", "token", iv), std::optional<std::string>(""));
    EXPECT_EQ(PHPServerEncryption::PHPDecrypt("AAAAAAAAAAAAAAAAAAAAAA==", "", iv), std::optional<std::string>(""));

    const std::string sent = PHPServerEncryption::PHPEncrypt("ann@例え.jp", "token", iv);
    EXPECT_EQ(PHPServerEncryption::PHPEncrypt("ann@例え.jp", "token", iv), sent) << "a fixed IV: equal texts match";
    EXPECT_EQ(PHPServerEncryption::PHPDecrypt(sent, "token", iv), std::optional<std::string>("ann@例え.jp"));
    // A wrong key, plain text that was never enciphered and text that is not base64 all come back
    // as no value, not as garbage or an exception.
    EXPECT_FALSE(PHPServerEncryption::PHPDecrypt(sent, "other token", iv));
    EXPECT_FALSE(PHPServerEncryption::PHPDecrypt("200", "token", iv));
    EXPECT_FALSE(PHPServerEncryption::PHPDecrypt("not base64!", "token", iv));
}

TEST(PHPServerEncryption, TheIvIsThirtyTwoHexDigits) {
    // Upper and lower case digits are both accepted. The expected string is built with its length
    // of 16 because it begins with a zero byte, where a plain C string would end.
    EXPECT_EQ(PHPServerEncryption::IvFromHex("00ff00FF00ff00ff00ff00ff00ff00fe"),
              std::string("\x00\xff\x00\xff\x00\xff\x00\xff\x00\xff\x00\xff\x00\xff\x00\xfe", 16));
    // In turn: nothing, four digits, 31 digits, 32 characters ending in a letter that is not
    // hexadecimal, and 34 digits.
    for (const char* bad : {"", "00ff", "00ff00ff00ff00ff00ff00ff00ff00f", "00ff00ff00ff00ff00ff00ff00ff00fg",
                            "00ff00ff00ff00ff00ff00ff00ff00ff00"}) {
        EXPECT_FALSE(PHPServerEncryption::IvFromHex(bad)) << bad;
    }
}

} // namespace
