#pragma once
// The remove-adverts control: hidden once adverts are off, and when tapped it switches them
// off for good ("AdRemoved" = 1) and hides itself. Which button calls OnRemoveAdsClicked is
// up to the scene that places it. Main thread only.
#include "platform/engine/component.h"

class OnRemoveAds : public Engine::Component {
public:
    void OnRemoveAdsClicked();

protected:
    void Start() override;
};
