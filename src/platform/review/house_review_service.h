#pragma once
// Our own review prompt for the desktop build, where no store exists: a granted request
// leads to a small "Enjoying the game?" card on the persistent advert overlay that the
// player closes (or that goes by itself after a few seconds); the launch completes when it
// goes. Like a store's prompt it keeps a quota: one card per run, later requests are still
// granted and their launches complete at once without a card. Main thread only.
#include <memory>

#include "platform/engine/handle.h"
#include "platform/engine/scene_object.h"
#include "platform/review/review_service.h"

namespace Platform {

class HouseReviewService : public IReviewService {
public:
    static constexpr float kCardSeconds = 4;
    static constexpr int kCardsPerRun = 1;

    std::shared_ptr<ReviewOperation> RequestReviewFlow() override;
    std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) override;

    // The card on screen; empty when none shows.
    Engine::Handle<Engine::SceneObject> Card() const { return _card; }
    int CardsShown() const { return _cardsShown; }

private:
    std::uint64_t _lastTicket = 0;
    std::uint64_t _grantedTicket = 0;
    int _cardsShown = 0;
    Engine::Handle<Engine::SceneObject> _card;
};

}  // namespace Platform
