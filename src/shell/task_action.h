#pragma once
// The completion handed to an asynchronous operation: a callback of 0 to 3 arguments that is
// called only while the task is not canceled. An empty error argument means success.
// Operations hold their task through a std::shared_ptr (TaskActionPtr), since they outlive
// the call that started them.
//
// The argument-taking forms set IsCompleted after calling back; the no-argument form does
// not. Invoke does not guard against a second call: a second Invoke calls back again.
#include <functional>
#include <memory>
#include <utility>

#include "shell/cancellable.h"

template <class... Args>
class TaskAction : public Cancellable {
    static_assert(sizeof...(Args) <= 3, "a TaskAction takes at most three arguments");

public:
    using Callback = std::function<void(Args...)>;

    explicit TaskAction(Callback action = nullptr) : _action(std::move(action)) {}

    void Invoke(Args... args) {
        if (IsCanceled()) return;
        if (_action) _action(std::forward<Args>(args)...);
        if constexpr (sizeof...(Args) > 0) _isCompleted = true;
    }

    bool IsCompleted() const { return _isCompleted; }
    void SetIsCompleted(bool value) { _isCompleted = value; }

private:
    Callback _action;
    bool _isCompleted = false;
};

template <class... Args>
using TaskActionPtr = std::shared_ptr<TaskAction<Args...>>;

// MakeTask<bool>([](bool ok) {...}) gives a shared task ready to hand to an operation.
template <class... Args>
TaskActionPtr<Args...> MakeTask(typename TaskAction<Args...>::Callback action = nullptr) {
    return std::make_shared<TaskAction<Args...>>(std::move(action));
}
