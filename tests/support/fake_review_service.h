#pragma once
// An in-process review service for tests: it shows nothing, counts requests and launches,
// and completes each request at once with a ticket, or with `requestError` when set.
// Launches complete at once unless `holdLaunches` is set (then the test completes them).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/review/review_service.h"

namespace Platform {

class FakeReviewService : public IReviewService {
public:
    std::optional<std::string> requestError;
    bool holdLaunches = false;

    int requests = 0;
    std::vector<ReviewInfo> launches;
    std::vector<std::shared_ptr<ReviewOperation>> heldLaunches;

    std::shared_ptr<ReviewOperation> RequestReviewFlow() override {
        ++requests;
        auto operation = std::make_shared<ReviewOperation>();
        if (requestError)
            operation->Complete(std::nullopt, requestError);
        else
            operation->Complete(ReviewInfo{std::uint64_t(requests)});
        return operation;
    }
    std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) override {
        launches.push_back(info);
        auto operation = std::make_shared<ReviewOperation>();
        if (holdLaunches)
            heldLaunches.push_back(operation);
        else
            operation->Complete(std::nullopt);
        return operation;
    }
};

}  // namespace Platform
