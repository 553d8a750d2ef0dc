#pragma once
// An empty component: a host to run a routine on, for code that has no component of its
// own (the image loader puts one on a persistent child per download).
#include "platform/engine/component.h"

class SimpleMono : public Engine::Component {};
