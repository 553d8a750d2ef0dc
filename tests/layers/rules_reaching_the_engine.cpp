// Must not compile: the rules library stands on the standard library only.
#include "platform/engine/math.h"
#include "rules/board_data.h"
