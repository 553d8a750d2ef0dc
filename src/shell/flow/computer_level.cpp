#include "shell/flow/computer_level.h"

#include "shell/pref_manager.h"

namespace {
constexpr const char* kKey = "ComputerLevel";
}

ComputerLevel StoredComputerLevel() {
    return ComputerLevelFromName(PrefManager::GetString(kKey, "Easy")).value_or(ComputerLevel::Easy);
}

void StoreComputerLevel(ComputerLevel level) {
    PrefManager::SetString(kKey, ComputerLevelName(level));
}
