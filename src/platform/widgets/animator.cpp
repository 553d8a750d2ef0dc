#include "platform/widgets/animator.h"

#include <algorithm>
#include <cstdint>

#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/services/log.h"
#include "platform/widgets/opacity_group.h"

namespace Engine {
namespace {

double Now() {
    return Runtime::Exists() ? Time::time() : 0.0;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace

int Animator::StringToHash(std::string_view name) {
    // FNV-1a, 32 bits: stable across runs and platforms.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    return static_cast<int>(hash);
}

bool AnimatorStateInfo::IsName(std::string_view name) const {
    return nameHash != 0 && nameHash == Animator::StringToHash(name);
}

Animator::Animator() {
    _states.push_back({"Show", StringToHash("Show"), kPanelSeconds});
    _states.push_back({"Hide", StringToHash("Hide"), kPanelSeconds});
}

const Animator::State* Animator::Find(int hash) const {
    for (const State& s : _states)
        if (s.hash == hash) return &s;
    return nullptr;
}

void Animator::SetStateLength(std::string_view name, float seconds) {
    int hash = StringToHash(name);
    float length = std::max(0.0f, seconds);
    for (State& s : _states)
        if (s.hash == hash) {
            s.length = length;
            return;
        }
    _states.push_back({std::string(name), hash, length});
}

bool Animator::HasState(int stateHash) const {
    return Find(stateHash) != nullptr;
}

void Animator::Play(std::string_view stateName) {
    if (!HasState(StringToHash(stateName))) {
        Platform::LogWarning("Animator has no state \"" + std::string(stateName) + "\"");
        return;
    }
    Play(StringToHash(stateName));
}

void Animator::Play(int stateHash) {
    if (!Find(stateHash)) {
        Platform::LogWarning("Animator has no state with hash " + std::to_string(stateHash));
        return;
    }
    if (!_restCaptured) Awake();  // played before its object was ever active
    _current = stateHash;
    _startedAt = Now();
    ApplyPose();
}

float Animator::Progress() const {
    const State* s = Find(_current);
    if (!s) return 0;
    if (s->length <= 0) return 1;
    return std::clamp(float((Now() - _startedAt) / s->length), 0.0f, 1.0f);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    const State* s = layer == 0 ? Find(_current) : nullptr;
    if (!s) return {};
    return {s->hash, s->length, Progress()};
}

bool Animator::IsPlaying() const {
    return Find(_current) && Progress() < 1;
}

void Animator::Awake() {
    if (_restCaptured) return;
    _restCaptured = true;
    _restScale = transform().localScale;
    Handle<OpacityGroup> group = sceneObject().GetComponent<OpacityGroup>();
    if (!group) group = sceneObject().AddComponent<OpacityGroup>();
    _restAlpha = group->alpha;
}

void Animator::OnEnable() {
    ApplyPose();
}

void Animator::OnDisable() {
    // A panel closed after Hide comes back whole when next shown without animation.
    ApplyRestPose();
    _current = 0;
}

void Animator::Update() {
    ApplyPose();
}

void Animator::ApplyRestPose() {
    if (!_restCaptured) return;
    transform().localScale = _restScale;
    if (Handle<OpacityGroup> group = sceneObject().GetComponent<OpacityGroup>())
        group->alpha = _restAlpha;
}

void Animator::ApplyPose() {
    bool show = _current == StringToHash("Show");
    bool hide = _current == StringToHash("Hide");
    if (!_restCaptured || (!show && !hide)) return;
    float t = Progress();
    // Show eases out (quick start, gentle landing); Hide eases in.
    float shown = show ? 1 - (1 - t) * (1 - t) * (1 - t) : 1 - t * t;
    float k = Lerp(kHiddenScale, 1.0f, shown);
    transform().localScale = {_restScale.x * k, _restScale.y * k};
    if (Handle<OpacityGroup> group = sceneObject().GetComponent<OpacityGroup>())
        group->alpha = _restAlpha * shown;
}

}  // namespace Engine
