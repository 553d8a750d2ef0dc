#pragma once
// The panel animator: named states with a length in seconds, played on engine time. The
// two built-in states move the panel's object: "Show" scales it from 0.9 to its own scale
// and fades it in, "Hide" does the reverse; each lasts 0.25 s unless told otherwise. Other
// states can be added with a length and play without motion (something to wait for). The
// fade goes through an OpacityGroup on the same object, added when missing.
//
//   animator->Play(Animator::StringToHash("Show"));
//   float wait = animator->GetCurrentAnimatorStateInfo(0).length;  // 0.25
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace Engine {

struct AnimatorStateInfo {
    int nameHash = 0;
    float length = 0;          // seconds
    float normalizedTime = 0;  // 0 at the start, 1 at the end and after
    bool IsName(std::string_view name) const;
};

class Animator : public Component {
public:
    static constexpr float kPanelSeconds = 0.25f;
    static constexpr float kHiddenScale = 0.9f;

    // The same name always gives the same hash, in every run.
    static int StringToHash(std::string_view name);

    Animator();

    // Sets a state's length, adding the state when it is new.
    void SetStateLength(std::string_view name, float seconds);
    bool HasState(int stateHash) const;

    // Starts the state from its beginning. An unknown state logs a warning and changes
    // nothing. Takes effect at once: the first pose is applied before the call returns.
    void Play(std::string_view stateName);
    void Play(int stateHash);

    // Only layer 0 exists; other layers read as no state (length 0).
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The current state has not reached its end yet.
    bool IsPlaying() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct State {
        std::string name;
        int hash;
        float length;
    };
    const State* Find(int hash) const;
    float Progress() const;
    void ApplyPose();
    void ApplyRestPose();

    std::vector<State> _states;
    int _current = 0;  // hash; 0: none played yet
    double _startedAt = 0;
    Vec2 _restScale{1, 1};
    float _restAlpha = 1;
    bool _restCaptured = false;
};

}  // namespace Engine
