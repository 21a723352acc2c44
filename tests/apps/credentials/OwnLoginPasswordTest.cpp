// `corvalis own-login-password` as a player runs it, against the private keyring.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "TempFolder.h"
#include "platform/backend/ClientConfig.h"
#include "platform/credentials/SecretServiceCredentialStore.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fixture opens the keyring itself through store_, so a test sees what the command stored or
// left alone without relying on what the command reports.
class OwnLoginPassword : public testing::Test {
protected:
    void SetUp() override {
        store_ = platform::SecretServiceCredentialStore::connect();
        // A fatal failure here makes GoogleTest skip the test body but still call TearDown, which
        // is why TearDown checks store_ for null.
        if (!store_) {
            FAIL() << "the private keyring of with-keyring.sh does not answer";
        }
    }
    void TearDown() override {
        if (store_) {
            store_->remove(kKey);
        }
    }
    // Runs the command with INPUT on its standard input, under `env ENVIRONMENT`.
    Outcome run(const std::string& input, const std::string& args = "", const std::string& environment = "") {
        // The temporary stream is destroyed at the end of this statement, so the input is flushed
        // and closed before the shell opens it.
        std::ofstream(temp_ / "in") << input;
        // ARGS and ENVIRONMENT stay unquoted so that the shell splits them into words; an empty
        // ENVIRONMENT leaves a plain `env`.
        const std::string command = "env " + environment + " '" + CORVALIS_EXE + "' own-login-password " + args +
                                    " <'" + (temp_ / "in").string() + "' >'" + (temp_ / "out").string() + "' 2>'" +
                                    (temp_ / "err").string() + "'";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(temp_ / "out"), readFile(temp_ / "err")};
    }

    static constexpr const char* kKey = platform::ClientConfig::ownLoginPasswordKey;
    std::unique_ptr<platform::CredentialStore> store_;
    corvalis_test::TempFolder temp_{"own-login-password"};
};

} // namespace

TEST_F(OwnLoginPassword, StoresTheLineItReadsAndNothingElseAndRemovesIt) {
    const Outcome stored = run("pass word#1\nnot this\n");
    EXPECT_EQ(stored.status, 0) << stored.err;
    EXPECT_EQ(store_->read(kKey), "pass word#1") << "the first line, spaces and # included";
    EXPECT_EQ((stored.out + stored.err).find("pass word"), std::string::npos) << "the password is never shown";

    const Outcome removed = run("", "--remove");
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(store_->read(kKey), std::nullopt);
}

TEST_F(OwnLoginPassword, RefusesAnEmptyPasswordAndAStoreThatWouldForgetIt) {
    // A value stored beforehand lets the last read show that neither refusal overwrote or removed
    // it.
    ASSERT_TRUE(store_->write(kKey, "kept"));
    const Outcome empty = run("\n");
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("no password given; nothing stored"), std::string::npos) << empty.err;

    // Only the child gets this bus address; store_ keeps the connection made in SetUp and can
    // still read the keyring.
    const Outcome noService = run("secret1\n", "", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus");
    EXPECT_EQ(noService.status, 1);
    EXPECT_NE(noService.err.find("no Secret Service answers on the session bus"), std::string::npos) << noService.err;
    EXPECT_EQ(store_->read(kKey), "kept");

    // An unknown option exits with 2, apart from the 1 of a refused password or an unanswered bus.
    EXPECT_EQ(run("secret1\n", "--frob").status, 2);
}
