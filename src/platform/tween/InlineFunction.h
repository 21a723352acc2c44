/*
 * Type-erases a callable into a fixed buffer plus two pointers: one to the function that calls it,
 * one to a table that moves and destroys it. The constructor picks the in-place or the boxed pair
 * of helpers, and everything afterwards goes through those pointers without knowing the stored
 * type. Both pointers are null exactly when the object is empty, which reset() and takeFrom()
 * maintain.
 */
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

template <class Signature, std::size_t Capacity = 32>
class InlineFunction;

// A move-only callable that keeps small callables (a lambda with a few captures, a
// std::function) in place, so the tweens' per-frame setter calls touch no heap and cost one
// indirect call. Larger callables are boxed on the heap once, when the function is made.
// Calling an empty one is a programmer error; test with operator bool first.
template <class R, class... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
public:
    InlineFunction() = default;

    // Excluding InlineFunction itself keeps this template from competing with the move constructor
    // and wrapping one function inside another of the same type.
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, InlineFunction> && std::is_invocable_r_v<R, F&, Args...>)
    InlineFunction(F&& callable) { // NOLINT(google-explicit-constructor): used like std::function
        using Stored = std::remove_cvref_t<F>;
        // With the default capacity, a 24-byte lambda that moves without throwing sits in the
        // buffer, while a 40-byte one is boxed and the buffer holds just its pointer.
        if constexpr (fitsInPlace<Stored>()) {
            ::new (static_cast<void*>(storage_)) Stored(std::forward<F>(callable));
            invoke_ = &invokeInPlace<Stored>;
            lifetime_ = &inPlaceLifetime<Stored>;
        } else {
            ::new (static_cast<void*>(storage_)) Stored*(new Stored(std::forward<F>(callable)));
            invoke_ = &invokeBoxed<Stored>;
            lifetime_ = &boxedLifetime<Stored>;
        }
    }

    InlineFunction(InlineFunction&& other) noexcept { takeFrom(other); }

    InlineFunction& operator=(InlineFunction&& other) noexcept {
        if (this != &other) {
            // The old callable must be destroyed first, since takeFrom() overwrites the buffer
            // without looking at what is there.
            reset();
            takeFrom(other);
        }
        return *this;
    }

    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;

    ~InlineFunction() { reset(); }

    explicit operator bool() const { return invoke_ != nullptr; }

    R operator()(Args... args) { return invoke_(storage_, std::forward<Args>(args)...); }

    void reset() {
        if (lifetime_ != nullptr) {
            lifetime_->destroy(storage_);
        }
        // Clearing both pointers makes a second reset(), or the destructor after one, do nothing.
        invoke_ = nullptr;
        lifetime_ = nullptr;
    }

private:
    struct Lifetime {
        void (*move)(void* to, void* from) noexcept; // move-constructs into `to`, destroys `from`
        void (*destroy)(void* self) noexcept;
    };

    template <class F>
    static constexpr bool fitsInPlace() {
        // The nothrow condition matters as much as the size: moves of this class are noexcept, so
        // a callable whose move may throw is boxed and only its pointer is moved.
        return sizeof(F) <= Capacity && alignof(F) <= alignof(std::max_align_t) &&
               std::is_nothrow_move_constructible_v<F>;
    }

    template <class F>
    static R invokeInPlace(void* self, Args... args) {
        return (*std::launder(static_cast<F*>(self)))(std::forward<Args>(args)...);
    }

    template <class F>
    static R invokeBoxed(void* self, Args... args) {
        return (**static_cast<F**>(self))(std::forward<Args>(args)...);
    }

    template <class F>
    static constexpr Lifetime inPlaceLifetime{
        [](void* to, void* from) noexcept {
            F* source = std::launder(static_cast<F*>(from));
            ::new (to) F(std::move(*source));
            source->~F();
        },
        [](void* self) noexcept { std::launder(static_cast<F*>(self))->~F(); },
    };

    template <class F>
    static constexpr Lifetime boxedLifetime{
        // Moving a box copies the pointer and leaves the callable where it is. The source still
        // holds the same address until takeFrom() clears its lifetime_, which prevents a double
        // delete.
        [](void* to, void* from) noexcept { ::new (to) F*(*static_cast<F**>(from)); },
        [](void* self) noexcept { delete *static_cast<F**>(self); },
    };

    // Expects this object to be empty. Afterwards other is empty too, so its destructor leaves the
    // moved callable alone.
    void takeFrom(InlineFunction& other) noexcept {
        if (other.lifetime_ != nullptr) {
            other.lifetime_->move(storage_, other.storage_);
        }
        invoke_ = std::exchange(other.invoke_, nullptr);
        lifetime_ = std::exchange(other.lifetime_, nullptr);
    }

    R (*invoke_)(void*, Args...) = nullptr;
    const Lifetime* lifetime_ = nullptr;
    // Raw bytes, holding a live object only while lifetime_ is set; the alignment matches the
    // limit tested in fitsInPlace().
    alignas(std::max_align_t) unsigned char storage_[Capacity];
};

} // namespace platform
