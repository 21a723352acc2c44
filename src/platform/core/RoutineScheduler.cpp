/*
 * Resumes coroutines and fires by-name method calls at fixed points of a World's frame. An
 * awaitable records on the promise what its routine waits for; resumeTimed() and
 * resumeEndOfFrame() later test that record and resume the routines that are due. A routine
 * waiting for another is resumed from within the resume() call that ran the other to its end.
 * Stopping only sets a flag, and collect() is what removes entries from the list while the
 * scheduler lives. World::step() calls resumeTimed(), fireDelayedCalls() and resumeEndOfFrame() in
 * that order.
 */
#include "platform/core/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/core/Assert.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace platform {
namespace {

// Frame times are sums of float steps; a wait that is due "now" must not slip a frame.
constexpr double kTimeTolerance = 1e-9;

} // namespace

// Swallowing the exception lets the coroutine go on to its final suspend, so it counts as finished
// and its waiters are woken as after a normal return.
void Routine::promise_type::unhandled_exception() {
    try {
        // The coroutine machinery calls this inside its own catch block, so a bare throw raises
        // the current exception again and the handlers below can sort it by type.
        throw;
    } catch (const std::exception& e) {
        Log::write(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::write("routine ended by an unknown exception");
    }
}

bool Routine::promise_type::ChildAwaiter::await_suspend(Coroutine parent) {
    auto& promise = parent.promise();
    // The exchange hands the child's frame to the scheduler and leaves the awaiter empty, so the
    // frame has a single owner.
    promise.scheduler->startChild(std::exchange(child, {}), promise);
    // False means "do not suspend": a child that ended within its first run leaves no wait behind,
    // and the parent goes straight on.
    return promise.wait == RoutineWait::Routine;
}

bool Routine::promise_type::HandleAwaiter::await_suspend(Coroutine parent) {
    auto& promise = parent.promise();
    promise.scheduler->waitFor(target, promise);
    return promise.wait == RoutineWait::Routine;
}

void WaitSeconds::await_suspend(Routine::Coroutine routine) const {
    auto& promise = routine.promise();
    promise.wait = RoutineWait::Seconds;
    // An absolute world time: a wait of 0.5 set at time 2.0 gives 2.5.
    promise.resumeAt = promise.scheduler->now() + seconds;
    promise.waitSetOnFrame = promise.scheduler->frame();
}

void WaitFrame::await_suspend(Routine::Coroutine routine) const {
    auto& promise = routine.promise();
    promise.wait = RoutineWait::Frame;
    promise.waitSetOnFrame = promise.scheduler->frame();
}

void WaitEndOfFrame::await_suspend(Routine::Coroutine routine) const {
    auto& promise = routine.promise();
    promise.wait = RoutineWait::EndOfFrame;
    promise.waitSetOnFrame = promise.scheduler->frame();
    // Remembered so that a wait set during the end-of-frame pass lasts until the next frame's pass
    // instead of ending in the one still running.
    promise.waitSetInEndOfFramePhase = promise.scheduler->inEndOfFramePhase();
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& entry : entries_) {
        entry->coroutine.destroy();
    }
}

double RoutineScheduler::now() const { return world_.time().time; }

std::uint64_t RoutineScheduler::frame() const { return world_.time().frameCount; }

RoutineHandle RoutineScheduler::start(Routine routine, Handle owner, Handle ownerObject) {
    return start(routine.release(), owner, ownerObject);
}

// Takes ownership of the coroutine and runs it at once up to its first wait, so the returned
// handle may already name a finished routine.
RoutineHandle RoutineScheduler::start(Routine::Coroutine coroutine, Handle owner, Handle ownerObject) {
    if (!coroutine) {
        return {};
    }
    auto entry = std::make_unique<Entry>();
    entry->coroutine = coroutine;
    entry->id = nextId_++;
    entry->owner = owner;
    entry->ownerObject = ownerObject;
    // Both fields must be set before the first resume, because the awaitables reach the scheduler
    // and the entry through the promise.
    coroutine.promise().scheduler = this;
    coroutine.promise().id = entry->id;
    // The entry is on the heap, so this reference survives the move into entries_ and any regrowth
    // while the routine runs.
    Entry& started = *entry;
    entries_.push_back(std::move(entry));
    resume(started);
    return RoutineHandle{started.id};
}

// The child inherits the parent's owners, so stopping by component or object ends both. It runs
// before the wait is set, and waitFor() then decides whether there is anything left to wait for.
void RoutineScheduler::startChild(Routine::Coroutine child, Routine::promise_type& parent) {
    const Entry* parentEntry = find(parent.id);
    Handle owner = parentEntry ? parentEntry->owner : Handle{};
    Handle object = parentEntry ? parentEntry->ownerObject : Handle{};
    RoutineHandle handle = start(child, owner, object);
    waitFor(handle, parent);
}

void RoutineScheduler::waitFor(RoutineHandle target, Routine::promise_type& waiter) {
    if (isRunning(target)) {
        waiter.wait = RoutineWait::Routine;
        waiter.waitingFor = target.id;
    } else {
        // None tells the awaiter that the target has already ended or been stopped, so the waiter
        // is not suspended.
        waiter.wait = RoutineWait::None;
    }
}

// Ids count up and are not reused, so a handle to a collected routine finds nothing.
RoutineScheduler::Entry* RoutineScheduler::find(std::uint64_t id) {
    for (auto& entry : entries_) {
        if (entry->id == id) {
            return entry.get();
        }
    }
    return nullptr;
}

const RoutineScheduler::Entry* RoutineScheduler::find(std::uint64_t id) const {
    return const_cast<RoutineScheduler*>(this)->find(id);
}

bool RoutineScheduler::isRunning(RoutineHandle routine) const {
    const Entry* entry = find(routine.id);
    // A stopped routine counts as ended from the moment it is marked, even though its frame lives
    // until collect().
    return entry && !entry->stopped && !entry->coroutine.done();
}

std::size_t RoutineScheduler::runningCount() const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) {
        return !e->stopped && !e->coroutine.done();
    }));
}

void RoutineScheduler::resume(Entry& entry) {
    auto coroutine = entry.coroutine;
    std::uint64_t id = entry.id;
    // Cleared before resuming, since the body records its next wait before it suspends; clearing
    // afterwards would wipe that record.
    coroutine.promise().wait = RoutineWait::None;
    coroutine.resume();
    if (coroutine.done()) {
        wakeWaitersOf(id);
    }
}

// Chains unwind within one call: if A waits for B and B for C, the end of C resumes B, and if B
// then ends, its own resume() wakes A.
void RoutineScheduler::wakeWaitersOf(std::uint64_t finished) {
    // Indexed with a live size because a resumed waiter may start routines and make entries_
    // reallocate.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& waiter = *entries_[i];
        auto& promise = waiter.coroutine.promise();
        if (!waiter.stopped && !waiter.coroutine.done() && promise.wait == RoutineWait::Routine &&
            promise.waitingFor == finished) {
            resume(waiter);
        }
    }
}

// A routine that stops itself keeps running to its next suspension; after that the passes skip it.
void RoutineScheduler::stop(RoutineHandle routine) {
    if (Entry* entry = find(routine.id)) {
        entry->stopped = true;
    }
}

void RoutineScheduler::stopOwnedBy(Handle component) {
    for (auto& entry : entries_) {
        if (entry->owner == component) {
            entry->stopped = true;
        }
    }
}

void RoutineScheduler::stopOwnedByObject(Handle object) {
    for (auto& entry : entries_) {
        if (entry->ownerObject == object) {
            entry->stopped = true;
        }
    }
}

bool RoutineScheduler::isWaitOver(const Routine::promise_type& promise) const {
    switch (promise.wait) {
    case RoutineWait::Frame:
        // A frame wait set on frame 7 ends on frame 8 at the earliest, however often it is tested
        // during frame 7.
        return frame() > promise.waitSetOnFrame;
    case RoutineWait::Seconds:
        // Even a wait of zero seconds takes one frame. The tolerance covers rounding: ten steps of
        // 0.1 add up to 0.9999999999999999, which still meets a wait due at 1.0.
        return frame() > promise.waitSetOnFrame && now() + kTimeTolerance >= promise.resumeAt;
    default:
        return false;
    }
}

void RoutineScheduler::resumeTimed() {
    // Routines started during the pass have already run to their first wait, so they are left out.
    // Nothing is erased before collect(), which keeps the indexes valid.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = *entries_[i];
        if (!entry.stopped && !entry.coroutine.done() && isWaitOver(entry.coroutine.promise())) {
            resume(entry);
        }
    }
    collect();
}

void RoutineScheduler::resumeEndOfFrame() {
    inEndOfFrame_ = true;
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = *entries_[i];
        const auto& promise = entry.coroutine.promise();
        // A routine woken by another's end during this pass may set a new end-of-frame wait at an
        // index not yet visited; without this test it would run twice in one frame.
        bool setThisPhase = promise.waitSetInEndOfFramePhase && promise.waitSetOnFrame == frame();
        if (!entry.stopped && !entry.coroutine.done() && promise.wait == RoutineWait::EndOfFrame &&
            !setThisPhase) {
            resume(entry);
        }
    }
    inEndOfFrame_ = false;
    collect();
}

// Destroys coroutine frames, which is only allowed while they are suspended, so it must not be
// called from inside a routine.
void RoutineScheduler::collect() {
    // The ids are gathered before anything is freed, because waiters know their target only by id.
    std::vector<std::uint64_t> ended;
    for (auto& entry : entries_) {
        if (entry->stopped || entry->coroutine.done()) {
            ended.push_back(entry->id);
        }
    }
    if (ended.empty()) {
        return;
    }
    // A routine waiting on one that was stopped goes on next frame instead of hanging.
    for (auto& entry : entries_) {
        auto& promise = entry->coroutine.promise();
        if (!entry->stopped && promise.wait == RoutineWait::Routine &&
            std::find(ended.begin(), ended.end(), promise.waitingFor) != ended.end()) {
            promise.wait = RoutineWait::Frame;
            promise.waitSetOnFrame = frame();
        }
    }
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& entry) {
        if (entry->stopped || entry->coroutine.done()) {
            entry->coroutine.destroy();
            return true;
        }
        return false;
    });
}

void RoutineScheduler::invoke(Handle component, std::string method, double delay) {
    // A negative delay counts as zero. The order number separates calls that fall due at the same
    // time.
    delayed_.push_back(DelayedCall{component, std::move(method), now() + std::max(delay, 0.0), nextCallOrder_++});
}

void RoutineScheduler::cancelInvoke(Handle component, const std::string& method) {
    for (auto& call : delayed_) {
        // An empty method name cancels all pending calls of the component. Entries are only marked
        // here and are erased by the next fireDelayedCalls().
        if (call.component == component && (method.empty() || call.method == method)) {
            call.cancelled = true;
        }
    }
}

bool RoutineScheduler::isInvoking(Handle component, const std::string& method) const {
    return std::any_of(delayed_.begin(), delayed_.end(), [&](const DelayedCall& call) {
        return !call.cancelled && call.component == component && call.method == method;
    });
}

void RoutineScheduler::fireDelayedCalls() {
    // Due calls are copied out first, because a called method may use invoke() and grow delayed_.
    // A call added that way waits for the next frame, even with zero delay.
    std::vector<DelayedCall> due;
    for (auto& call : delayed_) {
        if (!call.cancelled && call.fireAt <= now() + kTimeTolerance) {
            due.push_back(call);
            call.cancelled = true;
        }
    }
    std::erase_if(delayed_, [](const DelayedCall& call) { return call.cancelled; });
    std::stable_sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
        // Earliest first, then in the order requested: with equal times, order 3 fires before
        // order 5.
        return a.fireAt != b.fireAt ? a.fireAt < b.fireAt : a.order < b.order;
    });
    for (const auto& call : due) {
        Component* target = world_.resolveComponent(call.component);
        // The component was destroyed while the call was pending, so the call is dropped silently.
        if (!target) {
            continue;
        }
        const MethodInfo* method = target->componentType().findMethod(call.method);
        if (!method) {
            assertFailed("delayed call to an unregistered method: " + target->componentType().name + "." +
                         call.method);
            continue;
        }
        method->call(*target, MethodArgument{});
    }
}

} // namespace platform
