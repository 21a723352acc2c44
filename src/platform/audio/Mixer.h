#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioStream.h"
#include "platform/audio/DeviceTiming.h"
#include "platform/audio/OutputHistory.h"
#include "platform/audio/PlaybackClock.h"
#include "platform/audio/SpscQueue.h"
#include "platform/audio/TripleBuffer.h"

namespace platform {

inline constexpr int kMaxVoices = 64;

// A playing sound. The generation makes a handle to a voice that has since been stopped
// and reused read as gone.
struct VoiceId {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0; // 0: no voice
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const VoiceId&, const VoiceId&) = default;
};

struct VoiceStart {
    float volume = 1.0f;
    bool loop = false;
    bool paused = false;          // start held at startFrame
    std::int64_t startFrame = 0;  // clamped to the clip
    bool oneShot = false;         // the mixer forgets the voice once it has played to the end
};

struct VoiceStatus {
    bool alive = false;   // the handle names a voice (not stopped, not a finished one-shot)
    bool playing = false; // advancing (or about to be heard)
    bool paused = false;
    std::int64_t positionFrames = 0; // the clip frame being heard now
};

// Mixes up to kMaxVoices clips into 48 kHz stereo float. Two threads use it: the frame thread
// calls everything above render(); the device's audio thread calls render(). They share no
// lock: commands go to the callback through a queue, the callback's state comes back through
// a triple buffer, so render() never blocks and never allocates.
//
// Positions read on the frame thread are those being heard: frames counted as the device
// consumes them, corrected for its latency, interpolated between pulls, never going backwards.
// A command takes effect at the start of the next pull; until then status() answers with
// what the command asked for.
class Mixer {
public:
    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // --- frame thread ---
    // Returns no voice (and logs) when every voice is busy. The mixer keeps CLIP alive while
    // the voice may still read it.
    VoiceId start(std::shared_ptr<const AudioClip> clip, const VoiceStart& how = {});
    // A voice that plays STREAM as it is written, with no end (a video's sound): pause, resume,
    // volume and stop apply; its position counts the frames it has played. HOW's loop, start
    // frame and one-shot do not apply. The mixer keeps STREAM alive while the voice may read it.
    VoiceId startStream(std::shared_ptr<AudioStream> stream, const VoiceStart& how = {});
    void pause(VoiceId voice);
    void resume(VoiceId voice);
    void seek(VoiceId voice, std::int64_t frame);
    void setVolume(VoiceId voice, float volume);
    void setLooping(VoiceId voice, bool loop);
    void stop(VoiceId voice);
    void setMasterVolume(float volume);
    VoiceStatus status(VoiceId voice, std::int64_t nowNanos);
    // Frees voices the callback has let go of (stopped ones, finished one-shots) and passes on
    // commands that did not fit into the queue. Call once per frame; start() calls it too.
    void collect();

    // The output frame being heard at NOWNANOS; never decreases.
    std::int64_t audibleFrame(std::int64_t nowNanos);
    // Channel CHANNEL (0 left, 1 right) of the mixed output just heard, out.size() frames.
    void heardOutput(int channel, std::int64_t nowNanos, std::span<float> out);
    // The same for one voice: its clip at its volume, the frames just before its position;
    // silence when it is not playing.
    void voiceOutput(VoiceId voice, int channel, std::int64_t nowNanos, std::span<float> out);

    // --- audio thread ---
    // Fills INTERLEAVED (2 floats per frame) with the next frames of the mix.
    void render(std::span<float> interleaved, const DeviceTiming& timing);

private:
    enum class VoiceState : std::uint8_t { Free, Playing, Paused, Ended };
    enum class CommandKind : std::uint8_t { Start, Pause, Resume, Seek, Volume, Loop, Stop };

    struct Command {
        CommandKind kind;
        std::uint32_t slot;
        std::uint32_t generation;
        std::uint64_t sequence;
        const AudioClip* clip;
        std::int64_t frame;
        float volume;
        bool flag; // loop for Start and Loop
        bool paused;
        AudioStream* stream; // for Start: played instead of the clip when set
    };

    // The callback's view of a voice. A "segment" is a stretch of steady playback: from output
    // frame segmentOut the voice plays on from clip frame segmentPos until output frame
    // segmentEndOut (where it paused); positions in between follow from the clock alone.
    struct VoiceSnapshot {
        std::uint32_t generation = 0;
        std::uint64_t appliedSequence = 0;
        VoiceState state = VoiceState::Free;
        bool loop = false;
        float volume = 0;
        std::int64_t clipFrames = 0;
        std::int64_t segmentOut = 0;
        std::int64_t segmentPos = 0;
        std::int64_t segmentEndOut = 0;
    };

    struct Snapshot {
        ClockFit clock;
        std::array<VoiceSnapshot, kMaxVoices> voices;
    };

    struct Voice {
        VoiceSnapshot shared;
        const AudioClip* clip = nullptr;
        AudioStream* stream = nullptr;
        std::int64_t position = 0;
    };

    // Frame-thread record of a voice slot.
    struct Slot {
        std::shared_ptr<const AudioClip> clip;
        std::shared_ptr<AudioStream> stream;
        std::uint32_t generation = 0;
        bool inUse = false;
        bool oneShot = false;
        bool loop = false;
        bool stopping = false;
        std::uint64_t lastSequence = 0;        // the newest command sent
        std::uint64_t trajectorySequence = 0;  // the newest command that moved the position
        VoiceStatus intent;                    // what that command asked for
    };

    Slot* slotFor(VoiceId voice);
    // Takes a free slot for a new voice; null (and logged) when every voice is busy.
    Slot* claimSlot(const std::string& what);
    // The frames a voice on SLOT can play: its clip's, or no end for a stream.
    static std::int64_t playableFrames(const Slot& slot);
    void send(Slot& slot, std::uint32_t index, Command command, bool movesPosition, const VoiceStatus& intent);
    void flushBacklog();
    std::int64_t renderHead();
    VoiceStatus statusAt(const Slot& slot, std::uint32_t index, std::int64_t heard);

    void apply(const Command& command);
    void mixVoice(Voice& voice, std::span<float> interleaved, float gain);
    std::int64_t clampToClip(const Voice& voice, std::int64_t frame) const;

    // Frame thread.
    std::array<Slot, kMaxVoices> slots_{};
    std::vector<Command> backlog_;
    std::uint64_t nextSequence_ = 1;
    std::int64_t lastHeard_ = 0;

    // Audio thread.
    std::array<Voice, kMaxVoices> voices_{};
    PlaybackClock clock_;
    std::int64_t renderedFrames_ = 0;

    // Shared.
    SpscQueue<Command, 1024> commands_;
    TripleBuffer<Snapshot> snapshots_;
    OutputHistory history_;
    std::atomic<float> masterVolume_{1.0f};
};

} // namespace platform
