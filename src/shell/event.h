#pragma once
// Events live with the platform services so that the platform layer's own notifications
// (adverts, for one) use the same callback list as the game.
#include "platform/services/event.h"
