#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Routine.h"

namespace platform {

class World;

// Runs the timed routines and delayed calls of one World on the frame thread. Routines are
// owned by a component; stopping only marks them, and their frames are destroyed at the
// next safe point, so a routine may stop itself or its owner may be deactivated from inside.
class RoutineScheduler {
public:
    explicit RoutineScheduler(World& world) : world_(world) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle start(Routine routine, Handle owner, Handle ownerObject);
    RoutineHandle start(Routine::Coroutine coroutine, Handle owner, Handle ownerObject);
    void stop(RoutineHandle routine);
    void stopOwnedBy(Handle component);
    void stopOwnedByObject(Handle object);
    bool isRunning(RoutineHandle routine) const;
    std::size_t runningCount() const;

    void invoke(Handle component, std::string method, double delay);
    void cancelInvoke(Handle component, const std::string& method);
    bool isInvoking(Handle component, const std::string& method) const;

    // The frame loop's phases.
    void resumeTimed();
    void fireDelayedCalls();
    void resumeEndOfFrame();
    // Destroys the frames of finished and stopped routines.
    void collect();

    // Used by the awaitables.
    double now() const;
    std::uint64_t frame() const;
    bool inEndOfFramePhase() const { return inEndOfFrame_; }
    void startChild(Routine::Coroutine child, Routine::promise_type& parent);
    void waitFor(RoutineHandle target, Routine::promise_type& waiter);

private:
    struct Entry {
        Routine::Coroutine coroutine;
        std::uint64_t id = 0;
        Handle owner;
        Handle ownerObject;
        bool stopped = false;
    };
    struct DelayedCall {
        Handle component;
        std::string method;
        double fireAt = 0;
        std::uint64_t order = 0;
        bool cancelled = false;
    };

    Entry* find(std::uint64_t id);
    const Entry* find(std::uint64_t id) const;
    void resume(Entry& entry);
    void wakeWaitersOf(std::uint64_t finished);
    bool isWaitOver(const Routine::promise_type& promise) const;

    World& world_;
    std::vector<std::unique_ptr<Entry>> entries_; // heap-held: resuming may start more
    std::vector<DelayedCall> delayed_;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextCallOrder_ = 0;
    bool inEndOfFrame_ = false;
};

} // namespace platform
