#pragma once
// The in-app review prompt, as the game sees it: a review flow is first requested (the
// platform answers with a ticket, or an error when it will not review now) and then launched
// with that ticket; each step completes later on the main thread. Whether a prompt really
// appears is the platform's business, so a completed launch says nothing about a rating.
// The service in use is process-wide (ReviewService()); the program keeps our own house
// prompt, tests set a FakeReviewService. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/routine.h"

namespace Platform {

// What a granted request hands to the launch.
struct ReviewInfo {
    std::uint64_t Ticket = 0;
};

// One step of the flow, waitable from a routine (co_await Engine::WaitFor(operation)).
// Completes once; later completions are ignored.
class ReviewOperation : public Engine::IWaitCondition {
public:
    bool IsDone() const { return _done; }
    bool KeepWaiting() const override { return !_done; }
    // Empty on success.
    const std::optional<std::string>& Error() const { return _error; }
    // The ticket of a granted request (empty for a launch or a refused request).
    const std::optional<ReviewInfo>& Result() const { return _result; }

    void Complete(std::optional<ReviewInfo> result, std::optional<std::string> error = {});

private:
    bool _done = false;
    std::optional<std::string> _error;
    std::optional<ReviewInfo> _result;
};

class IReviewService {
public:
    virtual ~IReviewService() = default;
    virtual std::shared_ptr<ReviewOperation> RequestReviewFlow() = 0;
    virtual std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) = 0;
};

// The process-wide service; our house prompt until the program or a test sets another.
// Setting null restores the house prompt.
IReviewService& ReviewService();
void SetReviewService(std::shared_ptr<IReviewService> service);

// What the game creates for one review: it holds the service that was current when made,
// so a flow requested and launched through it talks to one service.
class ReviewManager {
public:
    ReviewManager();
    std::shared_ptr<ReviewOperation> RequestReviewFlow() { return _service->RequestReviewFlow(); }
    std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) {
        return _service->LaunchReviewFlow(info);
    }

private:
    std::shared_ptr<IReviewService> _service;
};

}  // namespace Platform
