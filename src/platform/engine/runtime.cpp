#include "platform/engine/runtime.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "engine_core.h"
#include "platform/engine/screen_cover.h"
#include "platform/services/errors.h"
#include "platform/services/log.h"
#include "platform/services/main_thread_queue.h"

namespace Engine {
namespace {

Runtime* g_current = nullptr;
unsigned long long g_serials = 0;  // runtimes made so far

// Builders outlive runtimes: the program registers its scenes once, tests per case.
std::map<std::string, SceneBuilder>& Builders() {
    static std::map<std::string, SceneBuilder> builders;
    return builders;
}

const SceneBuilder& BuilderFor(const std::string& name) {
    auto found = Builders().find(name);
    if (found == Builders().end() || !found->second)
        throw std::invalid_argument("Scene '" + name + "' is not registered");
    return found->second;
}

// A background load reaches 0.9 in three frames.
constexpr float kLoadStep = 0.3f;
constexpr float kLoadHeld = 0.9f;

void CollectFrom(const std::shared_ptr<SceneObject>& object,
                 std::vector<std::shared_ptr<Component>>& out) {
    if (!object->ActiveSelf() || object->IsDestroyed()) return;
    out.insert(out.end(), object->Components().begin(), object->Components().end());
    for (const auto& child : object->Children()) CollectFrom(child, out);
}

// Fires a snapshot of the listeners (a listener may add or remove listeners); one removed
// by an earlier listener is skipped.
template <class List, class... Args>
void FireListeners(const List& listeners, const char* what, const Args&... args) {
    const auto snapshot = listeners;
    for (const auto& listener : snapshot) {
        const bool stillThere = std::any_of(listeners.begin(), listeners.end(), [&](const auto& l) {
            return l.token == listener.token;
        });
        if (stillThere) EngineCore::Guard(what, [&] { (*listener.fn)(args...); });
    }
}

}  // namespace

// --- EngineCore: frame-wide parts --------------------------------------------------------

Runtime::Impl& EngineCore::Rt() {
    if (!g_current) throw InvalidOperationError("No engine runtime exists");
    return g_current->impl();
}

void EngineCore::LogException(const char* what, const char* message) {
    Platform::LogWarning(std::string("Exception in ") + what + ": " + message);
}

void EngineCore::CollectActive(Runtime::Impl& rt, std::vector<std::shared_ptr<Component>>& out) {
    out.clear();
    for (const auto& root : rt.sceneRoots) CollectFrom(root, out);
    for (const auto& root : rt.persistentRoots) CollectFrom(root, out);
}

void EngineCore::EndOfFrameDestruction(Runtime::Impl& rt) {
    // OnDestroy may ask for more destruction; honour it now, within reason.
    for (int round = 0; round < 64; ++round) {
        if (rt.destroyObjects.empty() && rt.destroyComponents.empty()) return;
        std::swap(rt.destroyComponentsWork, rt.destroyComponents);
        for (const auto& weak : rt.destroyComponentsWork) {
            auto component = weak.lock();
            if (!component || component->_tornDown) continue;
            TeardownComponent(*component);
            if (auto owner = component->_owner.lock()) std::erase(owner->_components, component);
            component->_owner.reset();
        }
        rt.destroyComponentsWork.clear();

        std::swap(rt.destroyObjectsWork, rt.destroyObjects);
        for (const auto& weak : rt.destroyObjectsWork) {
            auto object = weak.lock();
            if (!object || object->_tornDown) continue;
            TeardownObject(*object);
            Detach(*object);
        }
        rt.destroyObjectsWork.clear();  // frees the objects: their handles read empty now
    }
    Platform::LogWarning("Destruction kept asking for more destruction; the rest waits a frame");
}

void EngineCore::ChangeScene(Runtime::Impl& rt, const std::string& name) {
    const SceneBuilder builder = BuilderFor(name);  // a copy: a builder may register scenes
    if (!rt.activeScene.empty())
        FireListeners(rt.sceneUnloaded, "a scene listener", rt.activeScene);
    auto old = std::move(rt.sceneRoots);
    rt.sceneRoots.clear();
    for (const auto& root : old) TeardownObject(*root);
    EndOfFrameDestruction(rt);
    old.clear();
    rt.activeScene = name;
    Guard("a scene builder", builder);
    FireListeners(rt.sceneLoaded, "a scene listener", name);
}

// --- Runtime -----------------------------------------------------------------------------

Runtime::Runtime(std::unique_ptr<Backend> backend, RuntimeOptions options)
    : _backend(std::move(backend)),
      _options(options),
      _impl(std::make_unique<Impl>()),
      _serial(++g_serials) {
    if (!_backend) throw NullReferenceError("The runtime needs a back end");
    if (g_current) throw InvalidOperationError("Only one engine runtime may exist at a time");
    g_current = this;
}

Runtime::~Runtime() {
    if (g_current != this) return;
    auto& rt = *_impl;
    if (rt.skipsUnchanged && rt.frameCount > 0)
        Platform::Log("Frame loop: " + std::to_string(rt.frameCount) + " frames, " +
                      std::to_string(rt.changedFrames) + " changed, " +
                      std::to_string(rt.paintedFrames) + " painted");
    // Tear everything down while the runtime can still be reached from the callbacks.
    for (int round = 0; round < 8 && !(rt.sceneRoots.empty() && rt.persistentRoots.empty());
         ++round) {
        auto roots = std::move(rt.sceneRoots);
        rt.sceneRoots.clear();
        for (auto& root : rt.persistentRoots) roots.push_back(std::move(root));
        rt.persistentRoots.clear();
        for (const auto& root : roots) EngineCore::TeardownObject(*root);
        EngineCore::EndOfFrameDestruction(rt);
    }
    for (std::size_t i = 0; i < rt.routines.size(); ++i) RoutineHandle(rt.routines[i]).Stop();
    rt.routines.clear();
    rt.invocations.clear();
    rt.sceneLoaded.clear();
    rt.sceneUnloaded.clear();
    rt.backListeners.clear();
    rt.asyncLoads.clear();
    _impl.reset();
    g_current = nullptr;
}

Runtime& Runtime::Current() {
    if (!g_current) throw InvalidOperationError("No engine runtime exists");
    return *g_current;
}

bool Runtime::Exists() {
    return g_current != nullptr;
}

int Runtime::AddBackKeyListener(std::function<void()> listener) {
    const int token = _impl->nextToken++;
    _impl->backListeners.push_back(
        {token, std::make_shared<std::function<void()>>(std::move(listener))});
    return token;
}

void Runtime::RemoveBackKeyListener(int token) {
    std::erase_if(_impl->backListeners, [&](const auto& l) { return l.token == token; });
}

int Runtime::AddPauseListener(std::function<void(bool)> listener) {
    const int token = _impl->nextToken++;
    _impl->pauseListeners.push_back(
        {token, std::make_shared<std::function<void(bool)>>(std::move(listener))});
    return token;
}

void Runtime::RemovePauseListener(int token) {
    std::erase_if(_impl->pauseListeners, [&](const auto& l) { return l.token == token; });
}

long Runtime::ChangedFrames() const {
    return _impl->changedFrames;
}
long Runtime::PaintedFrames() const {
    return _impl->paintedFrames;
}
double Runtime::IdleWait() const {
    return _impl->idleWait;
}

void Runtime::Run(long maxFrames) {
    for (long frames = 0; (maxFrames <= 0 || frames < maxFrames) && Step(); ++frames) {
    }
}

namespace {

// The single topmost collider under the point: UI before world, then nearer, then the one
// drawn last (later in tree order).
void DeliverTap(Runtime::Impl& rt, Vec2 point) {
    EngineCore::CollectActive(rt, rt.walk);
    Collider* best = nullptr;
    int bestLayer = 0;
    float bestDepth = 0;
    for (const auto& component : rt.walk) {
        auto* collider = dynamic_cast<Collider*>(component.get());
        if (!collider || !collider->IsActiveAndEnabled() || collider->IsDestroyed()) continue;
        bool hit = false;
        EngineCore::Guard("a hit test",
                          [&] { hit = collider->AcceptsTaps() && collider->HitTest(point); });
        if (!hit) continue;
        const int layer = int(collider->HitLayer());
        const float depth = collider->HitDepth();
        if (!best || layer > bestLayer || (layer == bestLayer && depth <= bestDepth)) {
            best = collider;
            bestLayer = layer;
            bestDepth = depth;
        }
    }
    if (best) EngineCore::Guard("OnTap", [&] { best->OnTap(point); });
    rt.walk.clear();
}

// A second tap on (about) the same point within one frame is the same press reported twice
// (a bounce, a mouse and a touch copy). Delivered again it would reach whatever lay under
// a target that closed on the first one -- the store's "+" under an advert's close button.
bool SamePressAgain(const std::vector<Vec2>& tapped, Vec2 point) {
    constexpr float kRadius = Runtime::SAME_PRESS_RADIUS;
    return std::any_of(tapped.begin(), tapped.end(), [&](Vec2 p) {
        const float dx = p.x - point.x, dy = p.y - point.y;
        return dx * dx + dy * dy <= kRadius * kRadius;
    });
}

void DrawFrame(Runtime::Impl& rt, Painter& painter) {
    EngineCore::CollectActive(rt, rt.walk);
    rt.drawOrder.clear();
    for (std::size_t i = 0; i < rt.walk.size(); ++i) {
        auto* drawable = dynamic_cast<Drawable*>(rt.walk[i].get());
        if (!drawable || !drawable->IsActiveAndEnabled() || drawable->IsDestroyed()) continue;
        rt.drawOrder.push_back({drawable, int(drawable->DrawLayer()), drawable->DrawDepth(), i});
    }
    std::sort(rt.drawOrder.begin(), rt.drawOrder.end(), [](const auto& a, const auto& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.depth != b.depth) return a.depth > b.depth;  // farther first
        return a.order < b.order;
    });
    // rt.walk keeps every drawable alive while they draw.
    for (const auto& item : rt.drawOrder)
        EngineCore::Guard("Draw", [&] { item.drawable->Draw(painter); });
    rt.drawOrder.clear();
    rt.walk.clear();
}

void AdvanceSceneLoads(Runtime::Impl& rt) {
    std::shared_ptr<SceneLoadOperation> activating;
    for (const auto& op : rt.asyncLoads) {
        if (op->Progress() < kLoadHeld) {
            const float next = op->Progress() + kLoadStep;
            EngineCore::SetLoadProgress(*op, next >= kLoadHeld - 1e-4f ? kLoadHeld : next);
        } else if (op->AllowSceneActivation && !activating) {
            activating = op;
        }
    }
    if (activating) {
        std::erase(rt.asyncLoads, activating);
        rt.hasPendingScene = true;
        rt.pendingScene = EngineCore::LoadTarget(*activating);
    }
    if (rt.hasPendingScene) {
        rt.hasPendingScene = false;
        EngineCore::ChangeScene(rt, std::string(rt.pendingScene));
    }
    if (activating) EngineCore::SetLoadProgress(*activating, 1.0f, true);
}

// How long the next frame may wait: 0 when something needs it at once (a routine waiting
// for the next frame, a scene change, worker results), else until the next due routine or
// invocation, at most IDLE_WAIT_MAX.
double IdleWaitFor(Runtime::Impl& rt) {
    if (rt.hasPendingScene || !rt.asyncLoads.empty() || !Platform::MainThread().Empty() ||
        !rt.destroyObjects.empty() || !rt.destroyComponents.empty())
        return 0;
    double wait = Runtime::IDLE_WAIT_MAX;
    const double now = rt.time;
    for (const auto& routine : rt.routines) {
        if (routine->done) continue;
        switch (routine->wait) {
            case WaitKind::NextFrame:
            case WaitKind::EndOfFrame:
            case WaitKind::None:
                return 0;
            case WaitKind::Seconds:
                wait = std::min(wait, routine->resumeAt - now);
                break;
            case WaitKind::Condition:
            case WaitKind::Routine:
                break;  // looked at again at the idle rate
        }
    }
    for (const auto& invocation : rt.invocations)
        if (!invocation->cancelled) wait = std::min(wait, invocation->dueAt - now);
    return wait > 0.001 ? wait : 0;
}

// Taps (a second press on the same spot in one frame counts once), the back key (to a
// covering layer first), pause and resume (`paused` follows them before their listeners hear
// of it); `quit` once the window asks to quit.
void DeliverInput(Runtime::Impl& rt, const std::vector<InputEvent>& input, bool& quit,
                  bool& paused) {
    std::vector<Vec2> tappedThisFrame;
    for (const InputEvent& event : input) {
        switch (event.kind) {
            case InputEvent::Kind::Tap:
                if (SamePressAgain(tappedThisFrame, event.position)) break;
                tappedThisFrame.push_back(event.position);
                DeliverTap(rt, event.position);
                break;
            case InputEvent::Kind::Back:
                // A covering layer (an advert) takes the key; what it hides never hears it.
                if (ScreenCover* cover = ScreenCover::Top()) {
                    if (cover->onBack) EngineCore::Guard("a covering layer's back key", cover->onBack);
                } else {
                    FireListeners(rt.backListeners, "a back key listener");
                }
                break;
            case InputEvent::Kind::Quit:
                quit = true;
                break;
            case InputEvent::Kind::Pause:
                paused = true;
                FireListeners(rt.pauseListeners, "a pause listener", true);
                break;
            case InputEvent::Kind::Resume:
                paused = false;
                FireListeners(rt.pauseListeners, "a pause listener", false);
                break;
        }
    }
}

}  // namespace

// Start, then Update, over one snapshot: what is added meanwhile starts next frame.
void EngineCore::RunStartAndUpdate(Runtime::Impl& rt) {
    EngineCore::CollectActive(rt, rt.walk);
    for (const auto& c : rt.walk)
        if (!c->_started && c->IsActiveAndEnabled() && !c->IsDestroyed()) {
            c->_started = true;
            EngineCore::Guard("Start", [&] { EngineCore::CallStart(*c); });
        }
    for (const auto& c : rt.walk)
        if (c->_started && c->IsActiveAndEnabled() && !c->IsDestroyed())
            EngineCore::Guard("Update", [&] { EngineCore::CallUpdate(*c); });
    rt.walk.clear();
}

void EngineCore::RunLateUpdate(Runtime::Impl& rt) {
    EngineCore::CollectActive(rt, rt.walk);
    for (const auto& c : rt.walk)
        if (c->_started && c->IsActiveAndEnabled() && !c->IsDestroyed())
            EngineCore::Guard("LateUpdate", [&] { EngineCore::CallLateUpdate(*c); });
    rt.walk.clear();
}

namespace {

// Paints the frame, only when its picture changed if the back end can tell (it sums the
// drawing up first). True when it can.
bool PaintFrame(Runtime::Impl& rt, Backend& backend) {
    bool paint = true;
    Painter* fingerprinter = backend.BeginFingerprint();
    const bool skipsUnchanged = fingerprinter != nullptr;
    rt.skipsUnchanged = rt.skipsUnchanged || skipsUnchanged;
    if (skipsUnchanged) {
        DrawFrame(rt, *fingerprinter);
        const unsigned long long fingerprint = backend.EndFingerprint();
        rt.frameChanged = !rt.haveFingerprint || fingerprint != rt.lastFingerprint;
        rt.lastFingerprint = fingerprint;
        rt.haveFingerprint = true;
        if (rt.frameChanged) ++rt.changedFrames;
        paint = rt.frameChanged || backend.RedrawNeeded();
    }
    if (Painter* painter = paint ? backend.BeginFrame() : nullptr) {
        DrawFrame(rt, *painter);
        backend.EndFrame();
        if (skipsUnchanged) ++rt.paintedFrames;
    }
    return skipsUnchanged;
}

}  // namespace

bool Runtime::Step() {
    if (_quit) return false;
    auto& rt = *_impl;
    _backend->WaitForFrame(rt.idleWait);
    rt.deltaTime = std::max(0.0f, _backend->NextDeltaTime());

    // 1-2. Worker results, then input.
    Platform::MainThread().Drain();
    const std::vector<InputEvent> input = _backend->PollEvents();
    DeliverInput(rt, input, _quit, _paused);

    // 3. Start, then Update.
    EngineCore::RunStartAndUpdate(rt);

    // 4. Routines, then invocations.
    EngineCore::RunRoutines(rt);
    EngineCore::RunInvocations(rt);

    // 5. LateUpdate, drawing, end-of-frame routines.
    EngineCore::RunLateUpdate(rt);
    const bool skipsUnchanged = PaintFrame(rt, *_backend);
    EngineCore::RunEndOfFrameRoutines(rt);

    // 6-7. Destruction, scene change, clock.
    EngineCore::EndOfFrameDestruction(rt);
    AdvanceSceneLoads(rt);
    rt.idleWait = skipsUnchanged && !rt.frameChanged && input.empty() ? IdleWaitFor(rt) : 0;
    rt.time += rt.deltaTime;
    ++rt.frameCount;
    return !_quit;
}

// --- Time and SceneManager ---------------------------------------------------------------

double Time::time() {
    return g_current ? g_current->impl().time : 0.0;
}
float Time::deltaTime() {
    return g_current ? g_current->impl().deltaTime : 0.0f;
}
long Time::frameCount() {
    return g_current ? g_current->impl().frameCount : 0;
}

void SceneManager::Register(const std::string& name, SceneBuilder builder) {
    Builders()[name] = std::move(builder);
}

void SceneManager::LoadScene(const std::string& name) {
    BuilderFor(name);
    auto& rt = EngineCore::Rt();
    rt.hasPendingScene = true;
    rt.pendingScene = name;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    BuilderFor(name);
    auto op = std::make_shared<SceneLoadOperation>();
    EngineCore::SetLoadTarget(*op, name);
    EngineCore::Rt().asyncLoads.push_back(op);
    return op;
}

const std::string& SceneManager::ActiveScene() {
    static const std::string none;
    return g_current ? g_current->impl().activeScene : none;
}

int SceneManager::AddSceneLoaded(std::function<void(const std::string&)> listener) {
    auto& rt = EngineCore::Rt();
    const int token = rt.nextToken++;
    rt.sceneLoaded.push_back({token, std::make_shared<decltype(listener)>(std::move(listener))});
    return token;
}

int SceneManager::AddSceneUnloaded(std::function<void(const std::string&)> listener) {
    auto& rt = EngineCore::Rt();
    const int token = rt.nextToken++;
    rt.sceneUnloaded.push_back({token, std::make_shared<decltype(listener)>(std::move(listener))});
    return token;
}

void SceneManager::RemoveListener(int token) {
    if (!g_current) return;
    auto& rt = g_current->impl();
    auto match = [&](const auto& l) { return l.token == token; };
    std::erase_if(rt.sceneLoaded, match);
    std::erase_if(rt.sceneUnloaded, match);
}

}  // namespace Engine
