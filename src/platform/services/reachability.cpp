#include "platform/services/reachability.h"

namespace Platform {
namespace {

std::shared_ptr<Reachability>& Current() {
    static std::shared_ptr<Reachability> current = std::make_shared<OfflineReachability>();
    return current;
}

}  // namespace

void SetReachability(std::shared_ptr<Reachability> reachability) {
    Current() = reachability ? std::move(reachability) : std::make_shared<OfflineReachability>();
}

Reachability& CurrentReachability() {
    return *Current();
}

}  // namespace Platform
