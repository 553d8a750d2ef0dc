#include "platform/review/house_review_service.h"

#include "platform/adverts/house_ad_overlay.h"
#include "platform/engine/runtime.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/services/main_thread_queue.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"

namespace Platform {

using namespace Engine;

namespace {

// Lives on the card: closes it after its time, and completes the launch however the card
// goes (closed, timed out, or torn down with the runtime), so no launch waits for ever.
class ReviewCard : public Component {
public:
    ReviewCard(std::shared_ptr<ReviewOperation> launch, float seconds)
        : _launch(std::move(launch)), _seconds(seconds) {}

protected:
    void Update() override {
        _seconds -= Time::deltaTime();
        if (_seconds <= 0) SceneObject::Destroy(SceneObjectHandle());
    }
    void OnDestroy() override { _launch->Complete(std::nullopt); }

private:
    std::shared_ptr<ReviewOperation> _launch;
    float _seconds;
};

void AddText(Handle<SceneObject> parent, const std::string& name, Rect rect,
             const std::string& text, int size, bool bold, Color color) {
    Handle<Text> label = CreateUiObject(name, parent, rect)->AddComponent<Text>();
    label->text = text;
    label->fontSize = size;
    label->bold = bold;
    label->color = color;
}

// Completes an operation on the main thread after this frame, as a store's answer would.
void CompleteLater(std::shared_ptr<ReviewOperation> operation, std::optional<ReviewInfo> result,
                   std::optional<std::string> error = {}) {
    MainThread().Post([operation, result, error] { operation->Complete(result, error); });
}

}  // namespace

std::shared_ptr<ReviewOperation> HouseReviewService::RequestReviewFlow() {
    auto operation = std::make_shared<ReviewOperation>();
    _grantedTicket = ++_lastTicket;
    CompleteLater(operation, ReviewInfo{_grantedTicket});
    return operation;
}

std::shared_ptr<ReviewOperation> HouseReviewService::LaunchReviewFlow(const ReviewInfo& info) {
    auto operation = std::make_shared<ReviewOperation>();
    if (info.Ticket == 0 || info.Ticket != _grantedTicket) {
        CompleteLater(operation, std::nullopt, "The review ticket is not the one last granted");
        return operation;
    }
    _grantedTicket = 0;  // a ticket launches once
    Handle<SceneObject> overlay = HouseAds::Overlay();
    if (_cardsShown >= kCardsPerRun || !overlay || (_card && !_card->IsDestroyed())) {
        CompleteLater(operation, std::nullopt);
        return operation;
    }
    ++_cardsShown;

    // A short card at the bottom of the screen, over whatever scene is on.
    const RuntimeOptions& options = Runtime::Current().Options();
    const float width = 600, height = 250;
    _card = HouseAds::AddPanel(
        overlay, "ReviewCard",
        {(options.width - width) / 2, options.height - height - 150, width, height}, Palette::Card,
        24, true);
    _card->AddComponent<TapBlocker>();
    AddText(_card, "Title", {30, 26, width - 60, 56}, "Enjoying the game?", FontSize::Title, true,
            Palette::Ink);
    AddText(_card, "Message", {30, 86, width - 60, 70},
            "Thank you for playing! On a phone, this is where you could rate us.", FontSize::Small,
            false, Color{0x6B, 0x5A, 0x48, 255});
    Handle<SceneObject> ok =
        HouseAds::AddPanel(_card, "OkButton", {width / 2 - 110, 158, 220, 88}, Palette::Accent, 44);
    AddText(ok, "Label", {0, 0, 220, 88}, "Thanks", FontSize::Body, true, Palette::White);
    Handle<SceneObject> card = _card;
    ok->AddComponent<Button>()->onClick.AddListener([card] {
        if (card) SceneObject::Destroy(card);
    });
    _card->AddComponent<ReviewCard>(operation, kCardSeconds);
    return operation;
}

}  // namespace Platform
