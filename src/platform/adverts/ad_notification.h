#pragma once
// A notification of an advert network: the game's callback list (add and remove by token,
// fired in the order of adding, safe when a listener removes itself or destroys the advert).
#include "platform/services/event.h"

namespace Platform {

template <class... Args>
using AdNotification = Event<Args...>;

}  // namespace Platform
