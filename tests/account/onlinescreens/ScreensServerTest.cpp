// The account and challenge screens as a player uses them: the shipped scenes, driven by
// clicks and typed text, against a real corvalis-server on loopback (SQLite).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "AssetRoots.h"
#include "Harness.h"
#include "HeadlessRunner.h"
#include "InputScript.h"
#include "TempFolder.h"
#include "main/PlayerRecords.h"
#include "platform/backend/BackendSystem.h"
#include "platform/backend/ClientConfig.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/present/Display.h"
#include "platform/present/RenderBridge.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

using namespace std::chrono_literals;

// The harness header leaves this definition to the test program, which must hold exactly one;
// false selects SQLite for the server of each test here.
bool corvalis::test::usePostgres() {
    return false;
}

namespace {

namespace fs = std::filesystem;
using corvalis::test::json;

// logIn() sends this same password, so accounts that are to log in through it must be registered
// with it.
constexpr const char* kPassword = "secret1";

// With CORVALIS_SCREENSHOTS=FOLDER the tests also draw what they check there (the README's
// pictures of these screens), offscreen at 1280x720.
class ScreensAgainstServer : public testing::Test {
protected:
    // The board keeps each player's best, as a shipped server's configuration says.
    corvalis::test::Server server{{{"statistics.C0FFEE.ChallengeScore", "\"max\""}}};
    corvalis_test::TempFolder folder{"account-screens"};
    platform::World world;
    // Empty unless pictures were asked for. It is declared after the world and so destroyed before
    // it, which is why TearDown detaches the bridge from the renderer first.
    std::optional<platform::present::Display> display_;
    std::string shots_;

    // The steps depend on each other: the preference store must be installed before store() is
    // used, and the server must be started before its address is copied into the configuration.
    // Tests open their scenes after all of this.
    void SetUp() override {
        corvalis_app::setUpAssetRoots();
        fs::create_directories(folder.path() / "prefs");
        platform::Preferences::install(std::make_unique<platform::PreferenceStore>(folder.path() / "prefs"));
        store().setInt("Language", 2);
        server.start();
        platform::ClientConfig config;
        config.serverUrl = server.baseUrl;
        config.titleId = server.title;
        world.system<platform::ClientConfigSystem>().apply(config);
        // Without the variable no display is opened, and shoot() then does nothing. With it, a
        // display that fails to open fails the test.
        if (const char* shots = std::getenv("CORVALIS_SCREENSHOTS")) {
            shots_ = shots;
            platform::WindowOptions window;
            window.hidden = true;
            // A hidden window serves where a display is available; offscreen drawing is chosen
            // where there is none.
            window.offscreen = !platform::present::Display::displayAvailable();
            std::string error;
            display_ = platform::present::Display::open(window, error);
            ASSERT_TRUE(display_) << error;
            world.system<platform::present::RenderBridge>().attach(*display_->renderer, {1280, 720});
        }
    }

    void TearDown() override {
        if (display_) {
            world.system<platform::present::RenderBridge>().detach();
        }
        // The store is dropped here, while its folder still exists; the folder goes later, with
        // the fixture's members.
        platform::Preferences::install(nullptr);
    }

    // Steps one frame first, so that the picture shows the state just checked. That step is taken
    // only when pictures are drawn, so a test must not rely on it.
    void shoot(const std::string& name) {
        if (display_) {
            world.step(1.0 / 120);
            EXPECT_TRUE(
                display_->renderer->renderToPng(world.system<platform::present::RenderBridge>().frame(), 1280,
                                                720, (fs::path(shots_) / name).string()));
        }
    }

    static platform::PreferenceStore& store() { return platform::Preferences::store(); }

    // Steps frames, giving the server real time to answer, until DONE holds.
    bool stepUntil(const std::function<bool()>& done) {
        // The limit is real time, because the server answers in real time. DONE is asked before
        // the first step, so a condition that already holds costs no frame. A pass moves the world
        // by 8.3 ms and sleeps at least 1 ms, so the game's time can run up to about eight times
        // as fast as the clock.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            world.step(1.0 / 120);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // The game's log-in, as the log-in scene leaves it: a session, and the account stored.
    void logIn(const std::string& email) {
        // Only a successful answer sets the flag, so a refused log-in shows as the twenty-second
        // timeout. The callback holds the flag by reference, which is why the function waits for
        // it before returning. The ASSERT leaves this function alone; the calling test goes on.
        bool done = false;
        auto call = world.system<platform::BackendSystem>().client().loginWithEmail(
            email, kPassword, [&](const platform::LoginResult&) { done = true; }, {});
        ASSERT_TRUE(stepUntil([&] { return done; }));
        store().setText("AccountEmail", email);
        store().setText("AccountUsername", email.substr(0, email.find('@')));
    }

    // loadSceneNow gives back what went wrong, so an empty result means that the scene is open.
    void open(const std::string& scene) {
        ASSERT_TRUE(world.system<platform::SceneManager>().loadSceneNow(scene).empty()) << scene;
    }

    // Plays LINES of an input script ("0.1s click Canvas/Home/Account") for SECONDS.
    void play(const std::string& lines, double seconds = 0.5) {
        corvalis_app::InputScript script;
        std::string error;
        ASSERT_TRUE(script.parse(lines, error)) << error;
        corvalis_app::RunOptions options;
        options.seconds = seconds;
        corvalis_app::playFrames(world, options, script);
    }

    std::string scene() { return world.system<platform::SceneManager>().activeSceneName(); }

    const platform::Text* text(const std::string& path) {
        platform::GameObject* element = world.system<platform::UiSystem>().findByPath(path);
        return element ? element->getComponent<platform::Text>() : nullptr;
    }
    // A missing label gives a text that names the path, so a failed comparison says where it
    // looked. A wait for a text to change ends on it as well, which is why the waits below are
    // followed by an exact comparison.
    std::string shown(const std::string& path) {
        const platform::Text* label = text(path);
        return label ? label->text : "<no text at " + path + ">";
    }
    // Counts the parents too: an element under a hidden one is not active. A path that finds
    // nothing also gives false; the offline test expects the same paths to be active, which shows
    // that they exist.
    bool active(const std::string& path) {
        platform::GameObject* element = world.system<platform::UiSystem>().findByPath(path);
        return element && element->activeInHierarchy();
    }
};

TEST_F(ScreensAgainstServer, RenamingShowsTheNewNameAndTheRecoveryMailLandsInTheOutbox) {
    server.registerPlayer("ann@example.com", kPassword, "ann", "Ann");
    logIn("ann@example.com");
    // logIn() stores the address and the user name but no display name, so it is set here, before
    // the Account screen reads it.
    store().setText("AccountDisplayName", "Ann");
    open("Home");
    play("0.1s click Canvas/Home/Account\n");
    ASSERT_EQ(scene(), "Account");
    EXPECT_EQ(shown("Canvas/DisplayName/Value"), "Ann");
    EXPECT_EQ(shown("Canvas/Username/Value"), "ann");
    EXPECT_EQ(shown("Canvas/Email/Value"), "ann@example.com");
    EXPECT_FALSE(active("Canvas/Actions/NeedsLogIn"));

    play("0.1s type Canvas/Actions/NewName Annabel\n0.2s click Canvas/Actions/Rename\n");
    // The field says "Loading..." while the request is out, so any other text means that the
    // answer is in. The name must then have reached the field, the value above it and the stored
    // preferences.
    ASSERT_TRUE(stepUntil([&] { return shown("Canvas/Actions/UsernameReturn") != "Loading..."; }));
    EXPECT_EQ(shown("Canvas/Actions/UsernameReturn"), "Annabel");
    EXPECT_EQ(shown("Canvas/DisplayName/Value"), "Annabel");
    EXPECT_EQ(store().getText("AccountDisplayName"), "Annabel");
    shoot("account-renamed.png");

    play("0.1s click Canvas/Actions/SendRecovery\n");
    ASSERT_TRUE(stepUntil([&] { return shown("Canvas/Actions/PasswordReturn") != "Loading..."; }));
    EXPECT_EQ(shown("Canvas/Actions/PasswordReturn"), "Email has sent!");
    std::string mail;
    // Each file replaces the text of the one before, so MAIL ends up with the last one read; an
    // empty outbox leaves it empty and the check fails.
    for (const auto& entry : fs::directory_iterator(server.dir() / "outbox")) {
        std::ifstream in(entry.path());
        mail.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(mail.find("ann@example.com"), std::string::npos) << "one mail, to the stored address";
}

// Twenty-one others on the board; the player's stored best is uploaded, the top twenty come
// back in order, and the player, twenty-second, sees their own place under the board.
TEST_F(ScreensAgainstServer, TheBestIsUploadedAndTheTopTwentyShowWithThePlayersOwnPlaceBelow) {
    for (int i = 0; i < 21; ++i) {
        const std::string name = "player" + std::to_string(i);
        const auto [id, ticket] =
            server.registerPlayer(name + "@example.com", kPassword, name, "Player " + std::to_string(i));
        // The scores run from 100 for Player 0 to 300 for Player 20, all above the 57 of ann,
        // which puts her twenty-second. The ticket says whose score is updated.
        const auto answer =
            server.call("/v1/statistics/update",
                        {{"statistics", {{{"name", "ChallengeScore"}, {"value", 100 + 10 * i}}}}}, ticket);
        ASSERT_EQ(answer.status, 200) << answer.body;
    }
    server.registerPlayer("ann@example.com", kPassword, "ann", "Ann");
    logIn("ann@example.com");
    // Stored on the player's side alone; the server hears of it when the Challenge screen opens.
    store().setInt("Challenge1ChallengeScore", 57);
    open("Home");
    play("0.1s click Canvas/Home/Challenge\n");
    ASSERT_EQ(scene(), "Challenge");
    EXPECT_EQ(shown("Canvas/LevelLine"), "Level: Beat Challenge");
    EXPECT_EQ(shown("Canvas/BestLine"), "Highest Score: 57");

    ASSERT_TRUE(stepUntil([&] { return !shown("Canvas/OwnRank").empty(); })) << "the player's own place";
    EXPECT_EQ(shown("Canvas/OwnRank"), "Your place: 22   57");
    // Row Place1 must show Player 20 with 300 and row Place20 Player 1 with 110. Player 0, with
    // 100, is twenty-first and has no row.
    for (int place = 0; place < 20; ++place) {
        const std::string row = "Canvas/Board/Place" + std::to_string(place + 1);
        EXPECT_EQ(shown(row + "/Name"), "Player " + std::to_string(20 - place)) << row;
        EXPECT_EQ(shown(row + "/Score"), std::to_string(300 - 10 * place)) << row;
    }
    EXPECT_FALSE(active("Canvas/Board/NeedsLogIn"));
    shoot("challenge-board.png");
}

// The server is running here too; what makes the player offline is that logIn() is not called, so
// there is no session.
TEST_F(ScreensAgainstServer, OfflineBothScreensSayTheyNeedALogIn) {
    store().setInt("Challenge1ChallengeScore", 57);
    open("Home");
    // Nothing changes that could be waited for, so the scene simply runs for two seconds and must
    // still ask for a log-in afterwards.
    play("0.1s click Canvas/Home/Challenge\n", 2);
    ASSERT_EQ(scene(), "Challenge");
    EXPECT_TRUE(active("Canvas/Board/NeedsLogIn"));
    EXPECT_EQ(shown("Canvas/Board/NeedsLogIn/Text"), "Log in to see the leaderboard");
    EXPECT_EQ(shown("Canvas/BestLine"), "Highest Score: 57");
    EXPECT_EQ(shown("Canvas/Board/Place1/Score"), "0");
    shoot("challenge-offline.png");

    play("0.1s click Canvas/Home\n0.5s click Canvas/Home/Account\n", 1);
    ASSERT_EQ(scene(), "Account");
    EXPECT_TRUE(active("Canvas/Actions/NeedsLogIn"));
    EXPECT_EQ(shown("Canvas/Actions/NeedsLogIn/Text"), "Log in to use this screen");
    play("0.1s type Canvas/Actions/NewName Annabel\n0.2s click Canvas/Actions/Rename\n", 2);
    // Still empty, without even "Loading...", so the click on Rename started no request.
    EXPECT_EQ(shown("Canvas/Actions/UsernameReturn"), "");
    shoot("account-offline.png");
}

} // namespace
