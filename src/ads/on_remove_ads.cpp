#include "ads/on_remove_ads.h"

#include "ads/ads_manager.h"
#include "platform/engine/scene_object.h"
#include "shell/pref_manager.h"

void OnRemoveAds::Start() {
    if (AdsManager::AdRemoved() == 1) sceneObject().SetActive(false);
}

void OnRemoveAds::OnRemoveAdsClicked() {
    PrefManager::SetInt(PrefKeys::AD_REMOVED, 1);
    sceneObject().SetActive(false);
}
