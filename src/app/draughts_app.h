#pragma once
// The draughts program's wiring: the one place where the game adds its command-line
// options, connects the outside services (preferences, reachability, sound, logs) and
// registers its scenes. A run starts at the splash, or at the scene named by --scene.
#include <string>

#include "app/app.h"

namespace Program {

class DraughtsApp : public App {
protected:
    void RegisterOptions(OptionParser& parser) override;
    std::string RegisterScenes(const AppContext& context) override;
    void Shutdown(const AppContext& context) override;

private:
    void ConnectServices(const AppContext& context);

    bool _offline = false;
    std::string _backendAddress;  // empty: the one in the backend settings asset
    std::string _firstScene;      // empty: the splash
};

}  // namespace Program
