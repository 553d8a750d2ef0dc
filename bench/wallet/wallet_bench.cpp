// Settlements a second on the server's SQLite store: each iteration is one refereed match's
// money, the hold of both stakes (one transaction) and the payment of the winner with the
// statistics (another), each answered only once committed to disk. Many callers at once
// share group commits, as the realtime service's rooms do.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "account_rules/wallet_service.h"
#include "server/storage/sqlite_account_store.h"

namespace {

using namespace AccountRules;

constexpr int ACCOUNTS = 2000;

// A prefix put in front of a number (GCC 12 warns falsely about "A" + std::to_string).
std::string Named(char prefix, std::uint64_t number) {
    std::string text = std::to_string(number);
    text.insert(text.begin(), prefix);
    return text;
}

struct Fixture {
    std::string folder;
    std::shared_ptr<Server::SqliteAccountStore> store;
    std::unique_ptr<WalletService> wallet;
    std::atomic<std::uint64_t> matches{0};

    Fixture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "draughts-wallet-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        store = std::make_shared<Server::SqliteAccountStore>(folder + "/accounts.sqlite3");
        for (int i = 0; i < ACCOUNTS; ++i) {
            const std::string id = Named('A', std::uint64_t(i));
            store->LoginDevice({id, Named('d', std::uint64_t(i)), {"Experience"}, 1'000'000},
                               true, {Named('t', std::uint64_t(i)), Clock::now()}, Clock::now());
        }
        wallet = std::make_unique<WalletService>(store, WalletSettings{}, nullptr);
    }
    ~Fixture() {
        wallet.reset();
        store.reset();
        std::filesystem::remove_all(folder);
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_SettleRefereedMatches(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        const std::uint64_t n = f.matches++;
        const std::string a = Named('A', (2 * n) % ACCOUNTS);
        const std::string b = Named('A', (2 * n + 1) % ACCOUNTS);
        const std::string match = Named('m', n);
        auto held = f.wallet->HoldStakes(match, a, b, 100);
        auto settled = f.wallet->Settle(match, n % 3 == 0 ? "" : a, "no_moves");
        if (!held.Ok() || !settled.Ok()) state.SkipWithError("a settlement failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettleRefereedMatches)->ThreadRange(1, 256)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
