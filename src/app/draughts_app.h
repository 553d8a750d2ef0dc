#pragma once
// The draughts program's wiring: the one place where the game adds its command-line
// options and registers its scenes. Until the game's scenes exist it opens the
// demonstration scene.
#include "app/app.h"

namespace Program {

class DraughtsApp : public App {
protected:
    void RegisterOptions(OptionParser& parser) override;
    std::string RegisterScenes(const AppContext& context) override;
};

}  // namespace Program
