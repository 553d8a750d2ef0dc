#include "platform/review/review_service.h"

#include "platform/review/house_review_service.h"

namespace Platform {
namespace {

std::shared_ptr<IReviewService>& Slot() {
    static std::shared_ptr<IReviewService> service;
    return service;
}

}  // namespace

void ReviewOperation::Complete(std::optional<ReviewInfo> result, std::optional<std::string> error) {
    if (_done) return;
    _done = true;
    _result = std::move(result);
    _error = std::move(error);
}

IReviewService& ReviewService() {
    auto& slot = Slot();
    if (!slot) slot = std::make_shared<HouseReviewService>();
    return *slot;
}

void SetReviewService(std::shared_ptr<IReviewService> service) {
    Slot() = std::move(service);
}

ReviewManager::ReviewManager() {
    ReviewService();  // makes the house prompt when none is set
    _service = Slot();
}

}  // namespace Platform
