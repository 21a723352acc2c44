/*
 * Pairs each frame-thread slot, which owns a clip or stream, with a callback voice that holds only
 * raw pointers to it. A call such as start() or seek() stamps a command with the slot's generation
 * and a rising sequence number. render() applies what has arrived, mixes, and publishes a snapshot
 * that echoes the last sequence applied to each voice. The frame thread uses that echo to choose
 * between the snapshot and the remembered intent when it reports a position, and to tell when a
 * slot's clip or stream may be released.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/audio/AudioFormat.h"
#include "platform/core/Log.h"

namespace platform {
namespace {

// Stands for "no end", both as the length of a stream and as the end of a segment still running,
// so the same clamps and comparisons serve clips and streams.
constexpr std::int64_t kOpenEnd = std::numeric_limits<std::int64_t>::max();
// Brings 16-bit samples into the float range: -32768 becomes -1.0 and 16384 becomes 0.5.
constexpr float kPcmScale = 1.0f / 32768.0f;

} // namespace

Mixer::Mixer() { backlog_.reserve(64); }

Mixer::~Mixer() = default;

// --- frame thread -------------------------------------------------------------------------

Mixer::Slot* Mixer::slotFor(VoiceId voice) {
    if (!voice || voice.slot >= slots_.size()) {
        return nullptr;
    }
    Slot& slot = slots_[voice.slot];
    // A stopping slot is still in use but is refused here, so a handle reads as gone from the
    // stop() call on, not from when the callback catches up.
    return slot.inUse && !slot.stopping && slot.generation == voice.generation ? &slot : nullptr;
}

void Mixer::send(Slot& slot, std::uint32_t index, Command command, bool movesPosition, const VoiceStatus& intent) {
    // Callers leave slot, generation and sequence at 0; they are filled in here.
    command.slot = index;
    command.generation = slot.generation;
    command.sequence = nextSequence_++;
    slot.lastSequence = command.sequence;
    // Volume, loop and stop commands leave the intent alone. If a seek has sequence 12 and a
    // volume change 13, statusAt() can use the snapshot as soon as 12 is applied.
    if (movesPosition) {
        slot.trajectorySequence = command.sequence;
        slot.intent = intent;
    }
    flushBacklog();
    // Never block the frame thread: what does not fit now goes out at the next chance, in order.
    if (!backlog_.empty() || !commands_.push(command)) {
        backlog_.push_back(command);
    }
}

void Mixer::flushBacklog() {
    std::size_t sent = 0;
    while (sent < backlog_.size() && commands_.push(backlog_[sent])) {
        ++sent;
    }
    backlog_.erase(backlog_.begin(), backlog_.begin() + static_cast<std::ptrdiff_t>(sent));
}

void Mixer::collect() {
    flushBacklog();
    const Snapshot& snapshot = snapshots_.read();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        const VoiceSnapshot& voice = snapshot.voices[i];
        // The callback must have applied the newest command first. A one-shot that reads Ended at
        // sequence 8 while a seek with sequence 9 is queued must keep its clip, since later
        // commands could make the callback read it again.
        if (!slot.inUse || voice.generation != slot.generation || voice.appliedSequence < slot.lastSequence) {
            continue;
        }
        // A stopping slot needs no look at the state, because the sequence test above shows that
        // its Stop was applied. A voice that is not a one-shot keeps its slot after its end, so it
        // can be moved back and resumed.
        if (slot.stopping || (slot.oneShot && voice.state == VoiceState::Ended)) {
            slot.clip.reset(); // the callback no longer reads it: free it here, never in the callback
            slot.stream.reset();
            slot.inUse = false;
            slot.stopping = false;
        }
    }
}

Mixer::Slot* Mixer::claimSlot(const std::string& what) {
    // Collecting first lets a voice that finished since the last frame be reused at once.
    collect();
    const auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.inUse; });
    if (free == slots_.end()) {
        Log::write("audio: all " + std::to_string(kMaxVoices) + " voices are busy; '" + what + "' is not played");
        return nullptr;
    }
    Slot& slot = *free;
    // The new number makes older handles to this slot fail in slotFor(). After 4294967295 it goes
    // to 1, skipping 0, which means no voice.
    slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
    slot.inUse = true;
    slot.stopping = false;
    return &slot;
}

std::int64_t Mixer::playableFrames(const Slot& slot) { return slot.stream ? kOpenEnd : slot.clip->frames(); }

VoiceId Mixer::start(std::shared_ptr<const AudioClip> clip, const VoiceStart& how) {
    // The slot needs a real clip: playableFrames() and the Start command dereference it.
    if (!clip) {
        clip = AudioClip::silent("(no clip)");
    }
    Slot* claimed = claimSlot(clip->name());
    if (!claimed) {
        return {};
    }
    Slot& slot = *claimed;
    const auto index = static_cast<std::uint32_t>(claimed - slots_.data());
    slot.oneShot = how.oneShot;
    slot.loop = how.loop;
    slot.clip = std::move(clip);
    slot.stream.reset();
    const std::int64_t frames = slot.clip->frames();
    // The remainder keeps the sign of its left side, hence the added length: frame -100 of a
    // looping 1000-frame clip becomes 900. Without looping, 1200 is clamped to 1000.
    const std::int64_t first =
        how.loop && frames > 0 ? ((how.startFrame % frames) + frames) % frames : std::clamp<std::int64_t>(how.startFrame, 0, frames);
    // A voice that starts at its end is neither playing nor paused, matching the Ended state
    // apply() gives it. An empty clip that does not loop lands here too.
    const bool heldAtEnd = !how.loop && first >= frames;
    const VoiceStatus intent{true, !how.paused && !heldAtEnd, how.paused && !heldAtEnd, first};
    // The slot already owns the clip, so the raw pointer in the command stays valid until
    // collect() lets go.
    send(slot, index,
         Command{CommandKind::Start, 0, 0, 0, slot.clip.get(), first, how.volume, how.loop, how.paused, nullptr}, true,
         intent);
    return VoiceId{index, slot.generation};
}

VoiceId Mixer::startStream(std::shared_ptr<AudioStream> stream, const VoiceStart& how) {
    if (!stream) {
        return {};
    }
    Slot* claimed = claimSlot("(stream)");
    if (!claimed) {
        return {};
    }
    Slot& slot = *claimed;
    const auto index = static_cast<std::uint32_t>(claimed - slots_.data());
    slot.oneShot = false;
    slot.loop = false;
    // A slot holds either a clip or a stream; playableFrames() tells them apart by whether the
    // stream is set.
    slot.clip.reset();
    slot.stream = std::move(stream);
    const VoiceStatus intent{true, !how.paused, how.paused, 0};
    send(slot, index,
         Command{CommandKind::Start, 0, 0, 0, nullptr, 0, how.volume, false, how.paused, slot.stream.get()}, true,
         intent);
    return VoiceId{index, slot.generation};
}

void Mixer::pause(VoiceId voice) {
    if (Slot* slot = slotFor(voice)) {
        // Uses the render head, not the audible frame. With 48000 frames rendered and 46000 heard,
        // a long clip started at output frame 0 will pause at 48000, so that is the position to
        // report.
        VoiceStatus intent = statusAt(*slot, voice.slot, renderHead());
        intent.playing = false;
        intent.paused = true;
        send(*slot, voice.slot, Command{CommandKind::Pause, 0, 0, 0, nullptr, 0, 0, false, false, nullptr}, true, intent);
    }
}

void Mixer::resume(VoiceId voice) {
    if (Slot* slot = slotFor(voice)) {
        VoiceStatus intent = statusAt(*slot, voice.slot, renderHead());
        const std::int64_t frames = playableFrames(*slot);
        // A looping voice can go on from any position if its clip has frames. Any other voice at
        // its end stays there, as apply() also ignores the resume.
        const bool playable = slot->loop ? frames > 0 : intent.positionFrames < frames;
        intent.playing = playable;
        intent.paused = !playable && intent.paused;
        send(*slot, voice.slot, Command{CommandKind::Resume, 0, 0, 0, nullptr, 0, 0, false, false, nullptr}, true, intent);
    }
}

void Mixer::seek(VoiceId voice, std::int64_t frame) {
    if (Slot* slot = slotFor(voice)) {
        VoiceStatus intent = statusAt(*slot, voice.slot, renderHead());
        const std::int64_t frames = playableFrames(*slot);
        intent.positionFrames = slot->loop && frames > 0 ? ((frame % frames) + frames) % frames
                                                         : std::clamp<std::int64_t>(frame, 0, frames);
        if (!slot->loop && intent.positionFrames >= frames) {
            intent.playing = false;
        } else if (!intent.playing) {
            // Seeking does not start a voice: one that had ended waits at the new position for
            // resume(), and reads as paused.
            intent.paused = true;
        }
        send(*slot, voice.slot, Command{CommandKind::Seek, 0, 0, 0, nullptr, frame, 0, false, false, nullptr}, true, intent);
    }
}

void Mixer::setVolume(VoiceId voice, float volume) {
    if (Slot* slot = slotFor(voice)) {
        send(*slot, voice.slot, Command{CommandKind::Volume, 0, 0, 0, nullptr, 0, volume, false, false, nullptr}, false, {});
    }
}

void Mixer::setLooping(VoiceId voice, bool loop) {
    if (Slot* slot = slotFor(voice)) {
        slot->loop = loop;
        send(*slot, voice.slot, Command{CommandKind::Loop, 0, 0, 0, nullptr, 0, 0, loop, false, nullptr}, false, {});
    }
}

void Mixer::stop(VoiceId voice) {
    if (Slot* slot = slotFor(voice)) {
        send(*slot, voice.slot, Command{CommandKind::Stop, 0, 0, 0, nullptr, 0, 0, false, false, nullptr}, false, {});
        // The slot stays in use and keeps its clip or stream until collect() sees that the Stop
        // was applied.
        slot->stopping = true;
    }
}

// Goes around the command queue: render() reads the newest value once per period. Relaxed order is
// enough because no other data depends on it.
void Mixer::setMasterVolume(float volume) { masterVolume_.store(volume, std::memory_order_relaxed); }

// Where a command will meet the voice: the callback applies it at the frames it renders next.
std::int64_t Mixer::renderHead() { return snapshots_.read().clock.renderedFrames; }

std::int64_t Mixer::audibleFrame(std::int64_t nowNanos) {
    const double estimate = std::floor(snapshots_.read().clock.audibleFrame(nowNanos));
    // A new clock fit may place the same moment earlier. If 5000 was already returned and the
    // estimate is now 4990, the answer stays 5000.
    lastHeard_ = std::max(lastHeard_, static_cast<std::int64_t>(estimate));
    return lastHeard_;
}

VoiceStatus Mixer::statusAt(const Slot& slot, std::uint32_t index, std::int64_t heard) {
    const VoiceSnapshot& voice = snapshots_.read().voices[index];
    // The snapshot does not yet know the newest Start, pause, resume or seek, so its position
    // would belong to an earlier state or an earlier user of the slot.
    if (voice.generation != slot.generation || voice.appliedSequence < slot.trajectorySequence) {
        return slot.intent;
    }
    const std::int64_t frames = voice.clipFrames;
    // With segmentOut 48000 and segmentPos 1000, hearing frame 48480 gives 480 played and position
    // 1480. Before segmentOut the result is 0, so a new voice stays at its start until it is
    // heard; a paused one has segmentEndOut equal to segmentOut and holds still.
    const std::int64_t played = std::clamp(heard, voice.segmentOut, voice.segmentEndOut) - voice.segmentOut;
    std::int64_t position = voice.segmentPos + played;
    // An ended voice is still heard for as long as the device's latency.
    bool playing = voice.state == VoiceState::Playing || voice.state == VoiceState::Ended;
    // Wrapping round does not open a new segment, so the sum can exceed the clip: 2300 in a
    // 1000-frame loop is frame 300.
    if (voice.loop && frames > 0) {
        position %= frames;
    } else if (position >= frames) {
        position = frames;
        playing = false;
    }
    if (slot.oneShot && !playing) {
        return {};
    }
    return VoiceStatus{true, playing, voice.state == VoiceState::Paused, position};
}

VoiceStatus Mixer::status(VoiceId voice, std::int64_t nowNanos) {
    const Slot* slot = slotFor(voice);
    return slot ? statusAt(*slot, voice.slot, audibleFrame(nowNanos)) : VoiceStatus{};
}

void Mixer::heardOutput(int channel, std::int64_t nowNanos, std::span<float> out) {
    history_.read(channel, audibleFrame(nowNanos), out);
}

void Mixer::voiceOutput(VoiceId voice, int channel, std::int64_t nowNanos, std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    const Slot* slot = slotFor(voice);
    const VoiceStatus now = status(voice, nowNanos);
    if (!slot || !slot->clip || !now.playing) {
        return; // a stream keeps no history of what it played
    }
    const VoiceSnapshot& shared = snapshots_.read().voices[voice.slot];
    // The master volume is left out. Until the callback has taken up this voice, its volume is
    // unknown here and 1.0 stands in.
    const float gain = (shared.generation == slot->generation ? shared.volume : 1.0f) * kPcmScale;
    const auto samples = slot->clip->samples();
    const std::int64_t frames = slot->clip->frames();
    const auto count = static_cast<std::int64_t>(out.size());
    for (std::int64_t i = 0; i < count; ++i) {
        // The window ends just before the current position: at position 1000 with 256 frames
        // wanted, it covers 744 to 999.
        std::int64_t frame = now.positionFrames - count + i;
        if (shared.loop && frames > 0) {
            frame = ((frame % frames) + frames) % frames;
        }
        if (frame >= 0 && frame < frames) {
            out[static_cast<std::size_t>(i)] = samples[static_cast<std::size_t>(frame * 2 + channel)] * gain;
        }
    }
}

// --- audio thread -------------------------------------------------------------------------

std::int64_t Mixer::clampToClip(const Voice& voice, std::int64_t frame) const {
    const std::int64_t frames = voice.shared.clipFrames;
    if (voice.shared.loop && frames > 0) {
        return ((frame % frames) + frames) % frames;
    }
    return std::clamp<std::int64_t>(frame, 0, frames);
}

void Mixer::apply(const Command& command) {
    Voice& voice = voices_[command.slot];
    VoiceSnapshot& shared = voice.shared;
    if (command.kind == CommandKind::Start) {
        // Start replaces the whole state without a generation check, as the slot is reused only
        // after the callback has finished with its previous voice.
        voice.clip = command.clip;
        voice.stream = command.stream;
        shared.generation = command.generation;
        shared.clipFrames = command.stream ? kOpenEnd : command.clip->frames();
        shared.loop = command.flag;
        shared.volume = command.volume;
        // clampToClip() reads clipFrames and loop, so both must be set before this.
        voice.position = clampToClip(voice, command.frame);
        const bool atEnd = !shared.loop && voice.position >= shared.clipFrames;
        shared.state = atEnd ? VoiceState::Ended : command.paused ? VoiceState::Paused : VoiceState::Playing;
        shared.segmentOut = renderedFrames_;
        shared.segmentPos = voice.position;
        // A voice that is not playing gets a segment of no length, which keeps its position fixed.
        shared.segmentEndOut = shared.state == VoiceState::Playing ? kOpenEnd : renderedFrames_;
        shared.appliedSequence = command.sequence;
        return;
    }
    if (shared.generation != command.generation || shared.state == VoiceState::Free) {
        return; // a command for a voice that is already gone
    }
    // Recorded even when the command then changes nothing, such as a resume at the end. Otherwise
    // statusAt() would go on answering with the intent and collect() could not free the slot.
    shared.appliedSequence = command.sequence;
    const bool playable = shared.loop ? shared.clipFrames > 0 : voice.position < shared.clipFrames;
    switch (command.kind) {
    case CommandKind::Pause:
        // Pausing again, or pausing an ended voice, leaves its segment as it is.
        if (shared.state == VoiceState::Playing) {
            shared.state = VoiceState::Paused;
            shared.segmentOut = renderedFrames_;
            shared.segmentPos = voice.position;
            shared.segmentEndOut = renderedFrames_;
        }
        break;
    case CommandKind::Resume:
        if (shared.state != VoiceState::Playing && playable) {
            shared.state = VoiceState::Playing;
            shared.segmentOut = renderedFrames_;
            shared.segmentPos = voice.position;
            shared.segmentEndOut = kOpenEnd;
        }
        break;
    case CommandKind::Seek: {
        voice.position = clampToClip(voice, command.frame);
        // Worked out again because the seek has just moved the position that playable was based
        // on.
        const bool stillPlayable = shared.loop ? shared.clipFrames > 0 : voice.position < shared.clipFrames;
        if (shared.state == VoiceState::Playing && !stillPlayable) {
            shared.state = VoiceState::Ended;
        } else if (shared.state == VoiceState::Ended) {
            shared.state = VoiceState::Paused; // a played-out voice moved back waits for resume
        }
        shared.segmentOut = renderedFrames_;
        shared.segmentPos = voice.position;
        shared.segmentEndOut = shared.state == VoiceState::Playing ? kOpenEnd : renderedFrames_;
        break;
    }
    case CommandKind::Volume:
        shared.volume = command.volume;
        break;
    case CommandKind::Loop:
        shared.loop = command.flag;
        break;
    case CommandKind::Stop:
        // The pointers are dropped before render() publishes this sequence, so collect() frees the
        // clip or stream only after the callback has let go.
        shared.state = VoiceState::Free;
        voice.clip = nullptr;
        voice.stream = nullptr;
        break;
    case CommandKind::Start:
        break;
    }
}

void Mixer::mixVoice(Voice& voice, std::span<float> interleaved, float gain) {
    if (voice.stream) {
        voice.stream->mixInto(interleaved, gain * kPcmScale);
        // Counts the whole period, without asking the stream how much it had to give.
        voice.position += static_cast<std::int64_t>(interleaved.size() / 2);
        return;
    }
    const std::int16_t* samples = voice.clip->samples().data();
    const std::int64_t frames = voice.shared.clipFrames;
    const auto wanted = static_cast<std::int64_t>(interleaved.size() / 2);
    float* out = interleaved.data();
    const float scale = gain * kPcmScale;
    std::int64_t done = 0;
    while (done < wanted) {
        // Each run stops at the end of the period or of the clip. For a looping 1000-frame clip at
        // 900 with 256 frames wanted, it mixes 100, wraps to 0 and mixes 156 more; a very short
        // clip may wrap several times.
        const std::int64_t run = std::min(wanted - done, frames - voice.position);
        const std::int16_t* in = samples + voice.position * 2;
        float* target = out + done * 2;
        for (std::int64_t i = 0; i < run * 2; ++i) {
            target[i] += static_cast<float>(in[i]) * scale;
        }
        done += run;
        voice.position += run;
        if (voice.position < frames) {
            continue;
        }
        // Without the length test, a looping empty clip would give runs of 0 frames and never
        // leave this loop.
        if (voice.shared.loop && frames > 0) {
            voice.position = 0;
        } else {
            voice.shared.state = VoiceState::Ended;
            break;
        }
    }
}

void Mixer::render(std::span<float> interleaved, const DeviceTiming& timing) {
    while (const auto command = commands_.pop()) {
        apply(*command);
    }
    // mixVoice() adds to what is there, so the buffer must start silent; voices that are not
    // playing then cost nothing more.
    std::fill(interleaved.begin(), interleaved.end(), 0.0f);
    const float master = masterVolume_.load(std::memory_order_relaxed);
    for (Voice& voice : voices_) {
        if (voice.shared.state == VoiceState::Playing) {
            mixVoice(voice, interleaved, voice.shared.volume * master);
        }
    }
    const auto frames = static_cast<std::int64_t>(interleaved.size() / 2);
    history_.append(interleaved.data(), frames);
    // The latency speaks of frames handed over earlier, so the clock gets the count without this
    // period. Only then does the count grow, and the next pull's commands open their segments at
    // that period's first frame.
    clock_.observe(timing, renderedFrames_);
    renderedFrames_ += frames;

    Snapshot& snapshot = snapshots_.back();
    snapshot.clock = clock_.fit(renderedFrames_);
    // Every voice is copied, idle ones too, because the back buffer may still hold an older
    // snapshot.
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        snapshot.voices[i] = voices_[i].shared;
    }
    // Published last, so a sequence number becomes visible only after this period's mixing has
    // finished reading the clips and streams.
    snapshots_.publish();
}

} // namespace platform
