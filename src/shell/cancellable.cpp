/*
 * Stores the one-way flag before firing the event, so listeners already see it set.
 */
#include "shell/cancellable.h"

#include "platform/services/errors.h"

void Cancellable::SetIsCanceled(bool value) {
    if (value == _isCanceled) return;
    if (!value) throw InvalidOperationError("A canceled task cannot be resumed.");
    _isCanceled = true;
    Canceled.Invoke();
}
