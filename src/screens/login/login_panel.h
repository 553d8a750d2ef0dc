#pragma once
// The login screen's behaviour: the guest and social buttons, and the automatic guest login
// when the last login was one. A started login puts up the overlay (Auth::UIManager), asks
// for an interstitial 2 s later (WaitToShowAd) and, 2 s after the login completes whatever
// its result, opens the main menu (WaitToLoadScene). The social login is not offered by the
// backend yet: its completion never comes, so the screen gives up on it after
// SOCIAL_LOGIN_TIMEOUT, takes the overlay down and says so. Main thread only.
#include <memory>
#include <string>

#include "account/auth_manager.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"

namespace Auth {

class LoginPanel : public Engine::Component {
public:
    static constexpr float AD_DELAY = 2.0f;     // seconds from a login's start
    static constexpr float SCENE_DELAY = 2.0f;  // seconds from a login's completion
    static constexpr float SOCIAL_LOGIN_TIMEOUT = 15.0f;
    static constexpr const char* SOCIAL_UNAVAILABLE_MESSAGE =
        "Facebook login is not available yet. Play as a guest instead.";

    void OnClickGuestBtn();
    void OnClickFacebookBtn();

    // A login started here and not yet completed.
    bool LoginRunning() const { return _pending != nullptr; }

    // The back key: closes the shared dialog or the error notice when one is open, does
    // nothing while a login runs, and otherwise asks before leaving the app.
    void OnBackKey();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Engine::Routine WaitToShowAd();
    Engine::Routine WaitToLoadScene();
    Engine::Routine WaitForSocialLogin(AuthManager::ErrorCompletion completion);
    void SetLoading(bool value);
    void OnLoginCompleted();
    void ShowError(const std::string& title, const std::string& message);

    // Cancelled when the screen goes away, so a late answer touches nothing of it.
    std::shared_ptr<Cancellable> _pending;
    int _backKeyToken = 0;
};

}  // namespace Auth
