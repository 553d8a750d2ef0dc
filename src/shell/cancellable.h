#pragma once
// The cancel flag shared by every asynchronous operation's completion. The caller cancels
// it; the operation checks IsCanceled between its steps and stops silently once it is set.
// A cancellation is final. Main thread only.
#include "shell/event.h"

class Cancellable {
public:
    Cancellable() = default;
    virtual ~Cancellable() = default;
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;

    bool IsCanceled() const { return _isCanceled; }
    // Setting the current value does nothing; true fires Canceled once; false on a canceled
    // object throws InvalidOperationError.
    void SetIsCanceled(bool value);

    Event<> Canceled;

private:
    bool _isCanceled = false;
};
