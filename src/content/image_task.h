#pragma once
// Turns an avatar address into a picture. "local/{i}" names a built-in sample avatar and is
// resolved inside Start; any other address is downloaded over HTTP (on the client's worker
// thread, decoded on the main thread) while a routine waits on a host object "Child" under
// the persistent root. Finished tasks go into a process-wide cache keyed by the exact address,
// failed downloads included, so each address is fetched once per run unless a task asks for
// forceReload. A task is a wait condition: a routine can co_await Engine::WaitFor(task).
//
// onComplete may run inside Start (cache hits, "local" addresses) or in a later frame
// (downloads); it is not called for an empty address or a cancelled task.
// Main thread only.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/handle.h"
#include "platform/engine/routine.h"
#include "platform/render/sprite.h"

namespace Platform {
class HttpClient;
}
class SimpleMono;

class ImageTask : public Engine::IWaitCondition, public std::enable_shared_from_this<ImageTask> {
    struct Key {};  // keeps construction to Start, which must hold the task in a shared_ptr

public:
    using Callback = std::function<void(ImageTask&)>;

    static constexpr const char* EMPTY_URL_ERROR = "Empty Url";
    static constexpr const char* CANCELLED_ERROR = "Cancelled";
    // Avatars are small; a larger answer is refused rather than decoded.
    static constexpr std::size_t MAX_IMAGE_BYTES = 4 * 1024 * 1024;
    static constexpr int DOWNLOAD_TIMEOUT_MS = 20000;

    // Starts loading at once. The task keeps itself alive until it finishes.
    static std::shared_ptr<ImageTask> Start(const std::string& url, bool caching, bool forceReload,
                                            Callback onComplete = nullptr);

    ImageTask(Key, bool caching);
    ImageTask(const ImageTask&) = delete;
    ImageTask& operator=(const ImageTask&) = delete;

    // True once finished, failed or cancelled.
    bool IsDone() const { return _isDone; }
    const Engine::SpritePtr& Sprite() const { return _sprite; }
    // Why there is no picture: "Empty Url", "Cancelled", the download's error; empty when none.
    const std::string& Error() const { return _error; }

    // Stops an unfinished task: "Cancelled", no callback, no cache entry. A finished task
    // stays as it is (it may be the cache's entry for its address).
    void Cancel();

    bool KeepWaiting() const override { return !_isDone; }

    // The client that downloads; by default a curl client with the size limit above.
    static void SetHttpClient(std::shared_ptr<Platform::HttpClient> client);
    // The cached task for an address, or null.
    static std::shared_ptr<ImageTask> CachedTask(const std::string& url);
    // Forgets every cached result; the game never prunes the cache, tests start clean.
    static void ClearCache();

private:
    struct Download;
    static Engine::Routine Load(std::shared_ptr<ImageTask> self, std::string url);
    static std::shared_ptr<Download> StartDownload(const std::string& url);
    static std::map<std::string, std::shared_ptr<ImageTask>>& UrlVsImgDict();
    void Finish(const std::string& url);

    bool _isDone = false;
    Engine::SpritePtr _sprite;
    std::string _error;
    bool _caching = false;
    Callback _onComplete;
    Engine::Handle<SimpleMono> _mono;
};
