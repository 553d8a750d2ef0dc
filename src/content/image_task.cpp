#include "content/image_task.h"

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>

#include "content/resource_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/services/curl_http_client.h"
#include "platform/services/http_client.h"
#include "shell/dont_destroy_mono.h"
#include "shell/simple_mono.h"

namespace {

std::shared_ptr<Platform::HttpClient>& ClientSlot() {
    // libcurl is set up before the slot exists, so the slot (and a curl client in it) is
    // destroyed before libcurl's own clean-up at exit.
    static std::shared_ptr<Platform::HttpClient> client =
        (Platform::EnsureCurlInitialized(), std::shared_ptr<Platform::HttpClient>());
    return client;
}

Platform::HttpClient& Client() {
    auto& client = ClientSlot();
    if (!client) {
        Platform::CurlHttpClient::Options options;
        options.maxResponseBytes = ImageTask::MAX_IMAGE_BYTES;
        options.connectTimeout = std::chrono::milliseconds(5000);
        client = std::make_shared<Platform::CurlHttpClient>(options);
    }
    return *client;
}

// The picture in an HTTP answer, or the reason there is none.
Engine::SpritePtr Decode(const Platform::HttpResponse& response, std::string& error) {
    error = response.error;
    if (!error.empty()) return nullptr;
    if (response.status < 200 || response.status >= 300) {
        error = "HTTP status " + std::to_string(response.status);
        return nullptr;
    }
    const std::string& body = response.body;
    if (body.size() > ImageTask::MAX_IMAGE_BYTES) {
        error = "Image too large: " + std::to_string(body.size()) + " bytes";
        return nullptr;
    }
    SDL_RWops* bytes = body.empty() ? nullptr : SDL_RWFromConstMem(body.data(), int(body.size()));
    SDL_Surface* surface = bytes ? IMG_Load_RW(bytes, 1) : nullptr;
    if (!surface) {
        error =
            std::string("Cannot decode image: ") + (body.empty() ? "empty answer" : IMG_GetError());
        return nullptr;
    }
    // The whole picture, pivot at its centre; painters draw it clamped and bilinear.
    auto sprite = Engine::Sprite::FromSurface(surface, {0.5f, 0.5f});
    if (!sprite) error = "Cannot decode image: unsupported pixel format";
    return sprite;
}

}  // namespace

struct ImageTask::Download {
    bool done = false;
    Platform::HttpResponse response;
};

ImageTask::ImageTask(Key, bool caching) : _caching(caching) {}

std::shared_ptr<ImageTask> ImageTask::Start(const std::string& url, bool caching, bool forceReload,
                                            Callback onComplete) {
    auto task = std::make_shared<ImageTask>(Key{}, caching);
    if (url.empty()) {
        task->_isDone = true;
        task->_error = EMPTY_URL_ERROR;
        return task;
    }
    if (!forceReload) {
        if (auto cached = CachedTask(url)) {
            task->_isDone = cached->_isDone;
            task->_sprite = cached->_sprite;
            task->_error = cached->_error;
            if (onComplete) onComplete(*task);
            return task;
        }
    }
    task->_onComplete = std::move(onComplete);
    auto host = DontDestroyMono::CreateChild("Child");
    task->_mono = host->AddComponent<SimpleMono>();
    task->_mono->StartRoutine(Load(task, url));
    return task;
}

Engine::Routine ImageTask::Load(std::shared_ptr<ImageTask> self, std::string url) {
    if (url.starts_with("local")) {
        // No wait: the task is finished before Start returns.
        self->_sprite = ResourceManager::GetAvatarByUrl(url);
        self->Finish(url);
        co_return;
    }
    std::shared_ptr<Download> download = StartDownload(url);
    // A named awaiter: GCC 12 destroys a lambda temporary inside a co_await expression
    // twice (its captured download with it).
    auto answered = Engine::Until([download] { return download->done; });
    co_await answered;
    self->_sprite = Decode(download->response, self->_error);
    self->Finish(url);
}

std::shared_ptr<ImageTask::Download> ImageTask::StartDownload(const std::string& url) {
    auto download = std::make_shared<Download>();
    Platform::HttpRequest request;
    request.url = url;
    request.timeout = std::chrono::milliseconds(DOWNLOAD_TIMEOUT_MS);
    // The answer lands in `download`, which outlives a cancelled routine harmlessly.
    Client().Send(std::move(request), [download](Platform::HttpResponse response) {
        download->response = std::move(response);
        download->done = true;
    });
    return download;
}

void ImageTask::Finish(const std::string& url) {
    _isDone = true;
    if (_caching) UrlVsImgDict()[url] = shared_from_this();
    Callback callback = std::move(_onComplete);
    _onComplete = nullptr;
    auto destroyHost = [this] {
        if (auto mono = _mono) Engine::SceneObject::Destroy(mono->SceneObjectHandle());
        _mono = {};
    };
    try {
        if (callback) callback(*this);
    } catch (...) {
        destroyHost();
        throw;
    }
    destroyHost();
}

void ImageTask::Cancel() {
    if (_isDone) return;
    auto keepAlive = shared_from_this();  // stopping the routine drops its reference
    if (auto mono = _mono) {
        mono->StopAllRoutines();
        Engine::SceneObject::Destroy(mono->SceneObjectHandle());
    }
    _mono = {};
    _onComplete = nullptr;
    _isDone = true;
    _error = CANCELLED_ERROR;
}

void ImageTask::SetHttpClient(std::shared_ptr<Platform::HttpClient> client) {
    ClientSlot() = std::move(client);
}

std::map<std::string, std::shared_ptr<ImageTask>>& ImageTask::UrlVsImgDict() {
    static std::map<std::string, std::shared_ptr<ImageTask>> cache;
    return cache;
}

std::shared_ptr<ImageTask> ImageTask::CachedTask(const std::string& url) {
    auto& cache = UrlVsImgDict();
    auto it = cache.find(url);
    return it == cache.end() ? nullptr : it->second;
}

void ImageTask::ClearCache() {
    UrlVsImgDict().clear();
}
