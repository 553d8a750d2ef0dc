#pragma once
// Checked handles. Anything that may outlive a scene object or component (callbacks,
// routines, delayed calls, listeners) holds a Handle, which reads as empty once its target
// has been destroyed. Never keep a raw pointer to an object across frames.
#include <memory>
#include <typeinfo>

namespace Engine {

// Throws std::logic_error naming the handle's type: dereferencing an empty handle is a
// fault of the caller, reported (in a frame callback, through the engine's guard) instead
// of crashing on a null pointer.
[[noreturn]] void ThrowEmptyHandle(const std::type_info& type);

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    explicit Handle(std::weak_ptr<T> target) : _target(std::move(target)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Handle(const Handle<U>& other) : _target(other.Weak()) {}

    // Null once the target is destroyed (at the end of the frame of its Destroy call).
    T* Get() const {
        auto locked = _target.lock();
        return locked ? locked.get() : nullptr;
    }
    // Throw std::logic_error when the handle is empty (see ThrowEmptyHandle).
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& other) const { return Get() == other.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

    const std::weak_ptr<T>& Weak() const { return _target; }

private:
    T* Checked() const {
        T* target = Get();
        if (target == nullptr) ThrowEmptyHandle(typeid(T));
        return target;
    }

    std::weak_ptr<T> _target;
};

// A handle of a derived type, empty when the target is of another type.
template <class To, class From>
Handle<To> HandleCast(const Handle<From>& from) {
    return Handle<To>(std::weak_ptr<To>(std::dynamic_pointer_cast<To>(from.Weak().lock())));
}

}  // namespace Engine
