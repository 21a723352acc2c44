#pragma once

#include <optional>
#include <vector>

#include "main/MainLineGroups.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/scene3d/Material.h"

namespace platform {
class AudioSource;
}

namespace Tessaro::main {

// The player's line. Exactly one lives in a level scene, on the object that also carries
// the rigid body, the collider, the music's audio source and the skin models. Every other
// component of the level finds it with world.findComponent<MainLine>() and reads and writes
// its public fields directly; they are the shared run state of the level.
//
// Run flags by state:        start  Over   Is_Stop EnabledStart
//   waiting for first tap    false  true   false   true
//   running                  true   false  false   any
//   crashed                  true   true   true    false
//   won (Win set)            true   false  true    unchanged
//   reviving / waiting       false  false  true    false, then true
class MainLine : public platform::Component {
public:
    MainObjects mainObjects;
    GUIObjects gUIObjects;
    SkinSystem skinSystem;
    GameEvents gameEvents;
    OnMakingLevel onMakingLevel;

    // The level music: the audio source on the line's own object, taken at creation.
    platform::Ref<platform::AudioSource> start_audio;
    platform::MaterialRef LineMaterial;
    platform::MaterialRef DiamondMaterial;
    bool Is_Stop = false;
    bool start = false;
    // Tap latch: a held pointer turns the line once.
    bool keydown = false;
    bool Win = false;
    bool InEnding = false;
    bool Over = true;
    bool isFall = true;
    bool LasetCheckPointIsCrown = true;
    bool EnabledStart = true;
    // The body segment being stretched.
    platform::Ref<platform::GameObject> LineBody;
    platform::TemplateRef DieCube;
    // Revival points reached in this run, in order; filled by the checkpoints and crowns.
    platform::Ref<platform::GameObject> Crown1;
    platform::Ref<platform::GameObject> Crown2;
    platform::Ref<platform::GameObject> Crown3;
    platform::Ref<platform::GameObject> CheckPoint1;
    platform::Ref<platform::GameObject> CheckPoint2;
    platform::Ref<platform::GameObject> CheckPoint3;
    platform::Ref<platform::GameObject> CheckPoint4;
    platform::Ref<platform::GameObject> CheckPoint5;
    int DiamondCount = 0;
    int CrownCount = 0;
    int Percentage = 0;
    int LastReturnPercentage = 0;
    int ChallengeScore = 0;
    int BasicScore = 0;

    // Creation: skin, colours, quality and effects settings.
    void onCreate() override;
    // Frame tick: motion, turning, start tap, progress, records.
    void onUpdate() override;
    void onCollisionEnter(const platform::Contact& other) override;
    void onCollisionExit(const platform::Contact& other) override;

    // The start routine: holds the line or the music back by the music delays.
    platform::Routine StartGame();
    // Switches to the other heading and begins a new body segment.
    void ChangeDirection();
    // Begins a new body segment from the skin's template; nothing when disabled or absent.
    void CreateLineBody();
    void SetLineBodyCreate(bool enabled);
    // A short ray straight down from the line's position hits anything.
    bool IsGrounded();
    // Ends the run: a crash when WIN is false (STOP halts it, DIESOUND breaks the line
    // and stops it where it hit), a win otherwise.
    void GameOver(bool win, bool stop, bool diesound);
    // Percentage from the music's playback position; fixed once it reached 100.
    void SetPercentage();
    // Starts the revival at the last reached checkpoint or crown.
    void GameRevival();

    // The object GameRevival revives at: the highest filled slot of the last reached kind,
    // or null when that kind has none.
    platform::GameObject* revivalTarget() const;
    // A level with a start page keeps percentage records and offers revival; one without
    // is a challenge level.
    bool isNormalLevel() const;
    // The score line. Also after a taper's award, which can come after the run's last tick
    // (the tap that crashes), so the line shows what the run end stores.
    void showScore();

    static void describe(platform::Describer<MainLine>& d);

private:
    void beginRun();
    void updateFall();
    void runTick();
    void stretchLineBody(float dt);
    void turnInput();
    void dropTaper();
    void dropRoad(platform::GameObject& segment);
    void land();
    void crash(bool stop, bool diesound);
    void winRun();
    void saveCrashRecords();
    // Activates SCREEN and fades its group opacity in from 0 over one second.
    void fadeIn(platform::GameObject& screen);
    // Activates SCREEN at full group opacity.
    void showAtOnce(platform::GameObject& screen);
    platform::GameObject* gameOverScreen() const;

    void bindMusic();
    bool hasMusic() const;
    void playMusic();
    void pauseMusic();
    // Playback position over clip length; nothing without music or with an empty clip.
    std::optional<double> musicPercent() const;

    // The skin's entry of ENTRIES, or null when the index lies outside it.
    platform::TemplateRef skinEntry(const std::vector<platform::TemplateRef>& entries) const;
    // Makes TEMPL at the line's pose and destroys it DESTROYAFTER seconds later.
    void makeEffect(const platform::TemplateRef& templ, double destroyAfter);

    // In the air since the last contact. The ground ray reaches 0.1 below the line, so a
    // falling line sees the ground (and clears isFall) a frame or two before it touches;
    // the landing reactions go by this instead so that they do not depend on the frame rate.
    bool airborne_ = true;
};

} // namespace Tessaro::main
