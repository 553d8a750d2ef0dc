// Connectivity polling: the first report, a change seen within one period, and silence
// while nothing changes. The probe is a switch the test flips.
#include "shell/connectivity_manager.h"
#include "headless_runtime.h"
#include "platform/services/reachability.h"

namespace SceneTests {
namespace {

using Engine::Time;

class SwitchProbe : public Platform::Reachability {
public:
    bool online = false;
    mutable int checks = 0;
    bool IsReachable() const override {
        ++checks;
        return online;
    }
};

class ConnectivityManagerTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        probe = std::make_shared<SwitchProbe>();
        Platform::SetReachability(probe);
        token = ConnectivityManager::ConnectivityStateChanged.Add([this](bool state) {
            reports.push_back({state, Time::time()});
        });
    }
    void TearDown() override {
        ConnectivityManager::ConnectivityStateChanged.Remove(token);
        Platform::SetReachability(nullptr);
        RuntimeTest::TearDown();
    }

    struct Report {
        bool state;
        double at;
    };
    std::shared_ptr<SwitchProbe> probe;
    std::vector<Report> reports;
    EventToken token = 0;
};

TEST_F(ConnectivityManagerTest, OnlineAtStartReportsTrueOnceAtTheFirstCheck) {
    probe->online = true;
    auto manager = ConnectivityManager::Instance();
    EXPECT_TRUE(reports.empty());  // so a listener added right after first use still hears it
    Frames(2);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].state);
    EXPECT_LE(reports[0].at, ConnectivityManager::CHECK_TIME_RATE);
    EXPECT_TRUE(manager->LastConnection());
    Frames(20);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ConnectivityManagerTest, OfflineAtStartReportsNothing) {
    auto manager = ConnectivityManager::Instance();
    Frames(20);
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(manager->LastConnection());
    EXPECT_GT(probe->checks, 0);
}

TEST_F(ConnectivityManagerTest, GoingOfflineIsReportedWithinAPeriodAndOnlyOnce) {
    probe->online = true;
    ConnectivityManager::Instance();
    Frames(5);
    ASSERT_EQ(reports.size(), 1u);
    probe->online = false;
    const double wentOffline = Time::time();
    Frames(40);  // two seconds offline
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(reports[1].state);
    EXPECT_LE(reports[1].at - wentOffline, ConnectivityManager::CHECK_TIME_RATE + 1e-6);
    EXPECT_FALSE(ConnectivityManager::HasConnection());
}

TEST_F(ConnectivityManagerTest, ChecksTenTimesASecondAcrossSceneChanges) {
    RegisterScene("Empty", [] {});
    auto manager = ConnectivityManager::Instance();
    Frames(4);  // past the first checks
    probe->checks = 0;
    for (int i = 0; i < 4; ++i) {
        LoadScene("Empty");  // 1 frame
        Frames(4);
    }
    // 20 frames of 0.05 s: one check every other frame.
    EXPECT_EQ(probe->checks, 10);
    EXPECT_EQ(ConnectivityManager::Instance().Get(), manager.Get());
}

TEST_F(ConnectivityManagerTest, SettingTheSameStateFiresNothing) {
    auto manager = ConnectivityManager::Instance();
    manager->SetLastConnection(false);
    EXPECT_TRUE(reports.empty());
    manager->SetLastConnection(true);
    manager->SetLastConnection(true);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(manager->LastConnection());
}

}  // namespace
}  // namespace SceneTests
