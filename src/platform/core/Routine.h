#pragma once

#include <coroutine>
#include <cstdint>
#include <utility>

namespace platform {

class RoutineScheduler;

// Identifies a started routine; reads as finished once it ends or is stopped.
struct RoutineHandle {
    std::uint64_t id = 0;
    constexpr bool operator==(const RoutineHandle&) const = default;
};

enum class RoutineWait { None, Seconds, Frame, EndOfFrame, Routine };

// A timed routine: a C++20 coroutine owned by a component (Component::startRoutine).
//     platform::Routine Blink() { co_await platform::WaitSeconds{0.5}; ... }
// It may wait for seconds of frame time, one frame, the end of the frame, or another
// routine (co_await a Routine starts it and waits for it; co_await a RoutineHandle waits).
// A Routine that is never started is destroyed unrun. Keep references out of the
// parameters of routines that outlive the caller: they are taken by reference.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Coroutine = std::coroutine_handle<promise_type>;

    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        std::uint64_t id = 0;
        RoutineWait wait = RoutineWait::None;
        double resumeAt = 0;
        std::uint64_t waitSetOnFrame = 0;
        std::uint64_t waitingFor = 0;
        bool waitSetInEndOfFramePhase = false;

        Routine get_return_object() { return Routine(Coroutine::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        struct ChildAwaiter {
            Coroutine child; // owned until await_suspend hands it to the scheduler
            bool await_ready() const noexcept { return false; }
            bool await_suspend(Coroutine parent);
            void await_resume() const noexcept {}
        };
        ChildAwaiter await_transform(Routine&& child);

        struct HandleAwaiter {
            RoutineHandle target;
            bool await_ready() const noexcept { return false; }
            bool await_suspend(Coroutine parent);
            void await_resume() const noexcept {}
        };
        HandleAwaiter await_transform(RoutineHandle target) { return HandleAwaiter{target}; }

        template <class Awaitable>
        Awaitable&& await_transform(Awaitable&& awaitable) {
            return std::forward<Awaitable>(awaitable);
        }
    };

    Routine(Routine&& other) noexcept : coroutine_(std::exchange(other.coroutine_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            destroy();
            coroutine_ = std::exchange(other.coroutine_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    // Hands the coroutine over to the scheduler.
    Coroutine release() { return std::exchange(coroutine_, {}); }

private:
    explicit Routine(Coroutine coroutine) : coroutine_(coroutine) {}
    void destroy() {
        if (coroutine_) {
            coroutine_.destroy();
            coroutine_ = {};
        }
    }
    Coroutine coroutine_;
};

inline Routine::promise_type::ChildAwaiter Routine::promise_type::await_transform(Routine&& child) {
    return ChildAwaiter{child.release()};
}

// Waits SECONDS of frame time (at least until the next frame).
struct WaitSeconds {
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Coroutine routine) const;
    void await_resume() const noexcept {}
};

// Waits until the routines of the next frame are resumed.
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Coroutine routine) const;
    void await_resume() const noexcept {}
};

// Waits until the end of this frame, after rendering.
struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Coroutine routine) const;
    void await_resume() const noexcept {}
};

} // namespace platform
