#include "shell/task_action.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/services/errors.h"

TEST(Cancellable, CancelingTwiceFiresCanceledOnce) {
    Cancellable cancellable;
    int fired = 0;
    cancellable.Canceled.Add([&] {
        EXPECT_TRUE(cancellable.IsCanceled());  // the flag is set before the listeners run
        ++fired;
    });
    cancellable.SetIsCanceled(true);
    cancellable.SetIsCanceled(true);
    EXPECT_TRUE(cancellable.IsCanceled());
    EXPECT_EQ(fired, 1);
}

TEST(Cancellable, UncancelingANeverCanceledObjectDoesNothing) {
    Cancellable cancellable;
    int fired = 0;
    cancellable.Canceled.Add([&] { ++fired; });
    EXPECT_NO_THROW(cancellable.SetIsCanceled(false));
    EXPECT_FALSE(cancellable.IsCanceled());
    EXPECT_EQ(fired, 0);
}

TEST(Cancellable, UncancelingACanceledObjectThrowsAndStaysCanceled) {
    Cancellable cancellable;
    cancellable.SetIsCanceled(true);
    EXPECT_THROW(cancellable.SetIsCanceled(false), InvalidOperationError);
    EXPECT_TRUE(cancellable.IsCanceled());
}

TEST(TaskAction, ArgumentTakingFormsCallBackAndComplete) {
    std::optional<std::string> oneError = "unset";
    int twoRank = 0;
    std::string twoError = "unset";
    int threeSum = 0;
    auto one = MakeTask<std::optional<std::string>>(
        [&](std::optional<std::string> error) { oneError = error; });
    auto two = MakeTask<int, std::string>([&](int rank, std::string error) {
        twoRank = rank;
        twoError = error;
    });
    auto three = MakeTask<int, int, int>([&](int a, int b, int c) { threeSum = a + b + c; });
    one->Invoke(std::nullopt);
    two->Invoke(5, "");
    three->Invoke(1, 2, 3);
    EXPECT_EQ(oneError, std::nullopt);
    EXPECT_EQ(twoRank, 5);
    EXPECT_EQ(twoError, "");
    EXPECT_EQ(threeSum, 6);
    EXPECT_TRUE(one->IsCompleted());
    EXPECT_TRUE(two->IsCompleted());
    EXPECT_TRUE(three->IsCompleted());
}

TEST(TaskAction, NoArgumentFormCallsBackButDoesNotComplete) {
    int calls = 0;
    TaskAction<> task([&] { ++calls; });
    task.Invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(task.IsCompleted());
}

TEST(TaskAction, CanceledTaskCallsNothingAndStaysIncomplete) {
    int calls = 0;
    TaskAction<bool> task([&](bool) { ++calls; });
    task.SetIsCanceled(true);
    task.Invoke(true);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(task.IsCompleted());
}

TEST(TaskAction, EmptyCallbackStillCompletes) {
    TaskAction<bool> task(nullptr);
    task.Invoke(false);
    EXPECT_TRUE(task.IsCompleted());
}

TEST(TaskAction, SecondInvokeCallsBackAgain) {
    int calls = 0;
    TaskAction<int> task([&](int) { ++calls; });
    task.Invoke(1);
    task.Invoke(2);
    EXPECT_EQ(calls, 2);
}

TEST(TaskAction, CancelingFromTheCallbackKeepsTheCurrentDeliveryComplete) {
    // An operation may cancel its own task while reporting; the report already happened.
    auto task = MakeTask<int>(nullptr);
    int calls = 0;
    task = MakeTask<int>([&](int) {
        ++calls;
        task->SetIsCanceled(true);
    });
    task->Invoke(1);
    task->Invoke(2);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(task->IsCompleted());
}
