/*
 * Gives a world its audio engine, whose output is read once, at construction, from a process-wide
 * default; animate() then advances it.
 */
#include "platform/audio/AudioSystem.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<AudioEngine::Output> defaultOutput{AudioEngine::Output::Headless};

} // namespace

AudioSystem::AudioSystem(World&) : engine_(defaultOutput.load()) {}

void AudioSystem::setOutput(AudioEngine::Output output) { defaultOutput.store(output); }

void AudioSystem::animate(double deltaSeconds) { engine_.advance(deltaSeconds); }

} // namespace platform
