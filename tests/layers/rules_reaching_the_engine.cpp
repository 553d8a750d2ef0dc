// Must not compile: the rules library stands on the standard library only.
#include "rules/board_data.h"
#include "platform/engine/math.h"
