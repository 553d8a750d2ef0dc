// The avatar image loader: "local" addresses resolved inside Start, downloads through the
// HTTP client, the process-wide cache (hits, forceReload, case, failures) and cancelling.
#include "content_runtime_fixture.h"

namespace ContentRuntimeTests {
namespace {

using ImageTaskTest = ContentRuntimeTest;

constexpr const char* kUrl = "https://img.test/avatars/a.png";

// Counts the callbacks of one task and remembers what the task held at the time.
struct Completions {
    int calls = 0;
    Engine::SpritePtr sprite;
    std::string error;
    bool doneWhenCalled = false;
    ImageTask::Callback Callback() {
        return [this](ImageTask& task) {
            ++calls;
            sprite = task.Sprite();
            error = task.Error();
            doneWhenCalled = task.IsDone();
        };
    }
};

TEST_F(ImageTaskTest, ALocalAddressFinishesInsideStartWithTheBuiltInPicture) {
    AddResourceManager(3);
    Completions seen;
    auto task = ImageTask::Start("local/2", true, false, seen.Callback());
    EXPECT_EQ(seen.calls, 1);  // before Start returned
    EXPECT_TRUE(seen.doneWhenCalled);
    EXPECT_TRUE(task->IsDone());
    EXPECT_EQ(task->Sprite(), sampleAvatars[2]);
    EXPECT_EQ(task->Error(), "");
    EXPECT_EQ(ImageTask::CachedTask("local/2"), task);
    EXPECT_TRUE(http->Requests().empty());
    Frames(1);
    EXPECT_EQ(ChildHosts(), 0);  // its host is gone with the frame
}

TEST_F(ImageTaskTest, AddressesBeginningWithLocalThatNameNoAvatarGiveNoPictureAndNoError) {
    AddResourceManager(3);
    for (const char* url : {"local/3", "local/", "localhost/a.png", "local/LOCAL"}) {
        SCOPED_TRACE(url);
        Completions seen;
        auto task = ImageTask::Start(url, true, false, seen.Callback());
        EXPECT_EQ(seen.calls, 1);
        EXPECT_TRUE(task->IsDone());
        EXPECT_EQ(task->Sprite(), nullptr);
        EXPECT_EQ(task->Error(), "");
    }
    EXPECT_TRUE(http->Requests().empty());
}

TEST_F(ImageTaskTest, AnEmptyAddressIsDoneAtOnceWithoutCallbackOrCacheEntry) {
    Completions seen;
    auto task = ImageTask::Start("", true, false, seen.Callback());
    EXPECT_TRUE(task->IsDone());
    EXPECT_EQ(task->Error(), "Empty Url");
    EXPECT_EQ(seen.calls, 0);
    EXPECT_EQ(ImageTask::CachedTask(""), nullptr);
    EXPECT_EQ(ChildHosts(), 0);
}

TEST_F(ImageTaskTest, ADownloadIsDecodedAndASecondTaskIsServedFromTheCacheSynchronously) {
    http->Route("GET", kUrl, PngAnswer(5, 3, {200, 10, 10, 255}));
    Completions first;
    auto task = ImageTask::Start(kUrl, true, false, first.Callback());
    EXPECT_FALSE(task->IsDone());
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(ChildHosts(), 1);
    FramesUntilDone(task);
    ASSERT_TRUE(task->IsDone());
    EXPECT_EQ(first.calls, 1);
    ASSERT_NE(task->Sprite(), nullptr) << task->Error();
    EXPECT_EQ(task->Sprite()->Width(), 5);
    EXPECT_EQ(task->Sprite()->Height(), 3);
    EXPECT_EQ(task->Sprite()->GetPixel(1, 1), (Engine::Color{200, 10, 10, 255}));
    EXPECT_EQ(task->Sprite()->pivot.x, 0.5f);
    EXPECT_EQ(task->Sprite()->pivot.y, 0.5f);
    EXPECT_EQ(task->Error(), "");
    ASSERT_EQ(http->Requests().size(), 1u);
    EXPECT_GT(http->Requests()[0].timeout.count(), 0);
    Frames(1);
    EXPECT_EQ(ChildHosts(), 0);

    Completions second;
    auto again = ImageTask::Start(kUrl, true, false, second.Callback());
    EXPECT_EQ(second.calls, 1);  // inside Start
    EXPECT_EQ(second.sprite, task->Sprite());
    EXPECT_TRUE(again->IsDone());
    EXPECT_EQ(ChildHosts(), 0);  // a hit needs no host
    EXPECT_EQ(http->Requests().size(), 1u);
}

TEST_F(ImageTaskTest, WithoutCachingTheResultIsNotKept) {
    http->Route("GET", kUrl, PngAnswer(2, 2, {1, 2, 3, 255}));
    auto task = ImageTask::Start(kUrl, false, false);
    FramesUntilDone(task);
    ASSERT_NE(task->Sprite(), nullptr);
    EXPECT_EQ(ImageTask::CachedTask(kUrl), nullptr);
    auto again = ImageTask::Start(kUrl, false, false);
    EXPECT_FALSE(again->IsDone());
    FramesUntilDone(again);
    EXPECT_EQ(http->Requests().size(), 2u);
}

TEST_F(ImageTaskTest, ForceReloadIgnoresTheCacheAndReplacesTheEntryWhenItFinishes) {
    http->Route("GET", kUrl, PngAnswer(2, 2, {1, 2, 3, 255}));
    auto old = ImageTask::Start(kUrl, true, false);
    FramesUntilDone(old);
    http->Route("GET", kUrl, PngAnswer(4, 4, {9, 9, 9, 255}));

    Completions seen;
    auto fresh = ImageTask::Start(kUrl, true, true, seen.Callback());
    EXPECT_FALSE(fresh->IsDone());
    EXPECT_EQ(seen.calls, 0);
    EXPECT_EQ(ImageTask::CachedTask(kUrl), old);  // until the reload finishes
    FramesUntilDone(fresh);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(ImageTask::CachedTask(kUrl), fresh);
    ASSERT_NE(fresh->Sprite(), nullptr);
    EXPECT_EQ(fresh->Sprite()->Width(), 4);
    EXPECT_EQ(ImageTask::Start(kUrl, true, false)->Sprite(), fresh->Sprite());
    EXPECT_EQ(http->Requests().size(), 2u);
}

TEST_F(ImageTaskTest, CancellingARunningDownloadLeavesNoCacheEntryAndNoCallback) {
    http->Route("GET", kUrl, PngAnswer(2, 2, {1, 2, 3, 255}));
    Completions seen;
    auto task = ImageTask::Start(kUrl, true, false, seen.Callback());
    task->Cancel();  // the answer is still queued
    EXPECT_TRUE(task->IsDone());
    EXPECT_EQ(task->Error(), "Cancelled");
    EXPECT_FALSE(task->KeepWaiting());
    Frames(3);  // the answer, if still pending, arrives and is dropped
    EXPECT_EQ(seen.calls, 0);
    EXPECT_EQ(task->Sprite(), nullptr);
    EXPECT_EQ(ImageTask::CachedTask(kUrl), nullptr);
    EXPECT_EQ(ChildHosts(), 0);

    // The next task for the address downloads afresh.
    auto next = ImageTask::Start(kUrl, true, false);
    EXPECT_FALSE(next->IsDone());
    FramesUntilDone(next);
    EXPECT_NE(next->Sprite(), nullptr);
}

TEST_F(ImageTaskTest, CancellingAReloadKeepsTheEarlierEntryAndCancellingAFinishedTaskDoesNothing) {
    http->Route("GET", kUrl, PngAnswer(2, 2, {1, 2, 3, 255}));
    auto old = ImageTask::Start(kUrl, true, false);
    FramesUntilDone(old);
    auto reload = ImageTask::Start(kUrl, true, true);
    reload->Cancel();
    Frames(3);
    EXPECT_EQ(ImageTask::CachedTask(kUrl), old);

    old->Cancel();  // finished: it must stay a good cache entry
    EXPECT_EQ(old->Error(), "");
    EXPECT_NE(old->Sprite(), nullptr);
}

TEST_F(ImageTaskTest, AddressesThatDifferOnlyInLetterCaseAreSeparateEntries) {
    const std::string lower = "https://img.test/face.png";
    const std::string upper = "https://img.test/FACE.png";
    http->Route("GET", lower, PngAnswer(2, 2, {10, 0, 0, 255}));
    http->Route("GET", upper, PngAnswer(3, 3, {0, 10, 0, 255}));
    auto a = ImageTask::Start(lower, true, false);
    auto b = ImageTask::Start(upper, true, false);
    FramesUntilDone(a);
    FramesUntilDone(b);
    EXPECT_EQ(http->Requests().size(), 2u);
    EXPECT_EQ(ImageTask::CachedTask(lower), a);
    EXPECT_EQ(ImageTask::CachedTask(upper), b);
    EXPECT_EQ(ImageTask::CachedTask("https://img.test/Face.png"), nullptr);
    ASSERT_NE(b->Sprite(), nullptr);
    EXPECT_EQ(b->Sprite()->Width(), 3);
}

TEST_F(ImageTaskTest, AFailedDownloadIsCachedWithItsErrorUntilAReload) {
    struct Case {
        const char* name;
        Platform::HttpResponse answer;
        std::string errorStart;
    };
    Platform::HttpResponse notFound;
    notFound.status = 404;
    notFound.body = "<html>missing</html>";
    Platform::HttpResponse unreachable;
    unreachable.error = "Could not resolve host: img.test";
    Platform::HttpResponse garbage;
    garbage.status = 200;
    garbage.body = "this is not a picture";
    Platform::HttpResponse huge;
    huge.status = 200;
    huge.body = std::string(ImageTask::MAX_IMAGE_BYTES + 1, '\x89');
    Platform::HttpResponse empty;
    empty.status = 200;
    for (const Case& c : {Case{"not found", notFound, "HTTP status 404"},
                          Case{"unreachable", unreachable, "Could not resolve host"},
                          Case{"not a picture", garbage, "Cannot decode image"},
                          Case{"too large", huge, "Image too large"},
                          Case{"empty body", empty, "Cannot decode image"}}) {
        SCOPED_TRACE(c.name);
        ImageTask::ClearCache();
        const std::string url = std::string("https://img.test/") + c.name;
        http->Route("GET", url, c.answer);
        Completions first;
        auto task = ImageTask::Start(url, true, false, first.Callback());
        FramesUntilDone(task);
        ASSERT_TRUE(task->IsDone());
        EXPECT_EQ(first.calls, 1);  // a failure is reported
        EXPECT_EQ(task->Sprite(), nullptr);
        EXPECT_EQ(task->Error().rfind(c.errorStart, 0), 0u) << task->Error();

        const std::size_t requests = http->Requests().size();
        Completions second;
        ImageTask::Start(url, true, false, second.Callback());
        EXPECT_EQ(second.calls, 1);
        EXPECT_EQ(second.error, task->Error());
        EXPECT_EQ(second.sprite, nullptr);
        EXPECT_EQ(http->Requests().size(), requests);

        http->Route("GET", url, PngAnswer(2, 2, {5, 5, 5, 255}));
        auto reload = ImageTask::Start(url, true, true);
        FramesUntilDone(reload);
        EXPECT_NE(reload->Sprite(), nullptr);
        EXPECT_EQ(ImageTask::CachedTask(url), reload);
    }
}

TEST_F(ImageTaskTest, TwoTasksStartedTogetherBothDownloadAndTheLastToFinishOwnsTheEntry) {
    http->Route("GET", kUrl, PngAnswer(2, 2, {1, 2, 3, 255}));
    auto a = ImageTask::Start(kUrl, true, false);
    auto b = ImageTask::Start(kUrl, true, false);
    FramesUntilDone(a);
    FramesUntilDone(b);
    EXPECT_EQ(http->Requests().size(), 2u);
    EXPECT_EQ(ImageTask::CachedTask(kUrl), b);
}

// A routine waits on a task as on any wait condition.
class Waiter : public Engine::Component {
public:
    std::shared_ptr<ImageTask> task;
    bool resumed = false;
    Engine::SpritePtr seen;

protected:
    void Start() override { StartRoutine(Wait()); }

private:
    Engine::Routine Wait() {
        auto loaded = Engine::WaitFor(std::static_pointer_cast<Engine::IWaitCondition>(task));
        co_await loaded;
        resumed = true;
        seen = task->Sprite();
    }
};

TEST_F(ImageTaskTest, ARoutineWaitingOnATaskResumesOnceItIsDone) {
    http->Route("GET", kUrl, PngAnswer(2, 2, {1, 2, 3, 255}));
    auto task = ImageTask::Start(kUrl, true, false);
    auto waiter = Engine::SceneObject::Create("waiter")->AddComponent<Waiter>();
    waiter->task = task;
    Frames(1);
    EXPECT_FALSE(waiter->resumed);
    for (int i = 0; i < 10 && !waiter->resumed; ++i) Frames(1);
    EXPECT_TRUE(waiter->resumed);
    EXPECT_EQ(waiter->seen, task->Sprite());
    EXPECT_NE(waiter->seen, nullptr);
}

}  // namespace
}  // namespace ContentRuntimeTests
