// A server killed (SIGKILL) in the middle of a stream of coin purchases: every purchase it
// answered is in the ledger once, the one it was working on is either whole or absent, and a
// client that sends its unanswered purchase again after the restart is paid exactly once.
#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>

#include "both_stores.h"

namespace {

using namespace ServerTests;

// What the store holds for one account's wallet.
struct StoredWallet {
    std::int64_t Balance = -1;
    std::int64_t Purchases = 0;     // coin_pack rows of the ledger
    std::int64_t ChangeSum = 0;     // every ledger row's change
    std::int64_t BrokenChain = 0;   // rows whose balance_after is not the one before plus change
    std::int64_t LastBalanceAfter = -1;
};

// Per account: the wallet row and what its ledger adds up to (the chain checked in SQL, the
// same text on both stores).
const char* const WALLET_SQL = R"sql(
    SELECT a.id, w.balance,
        (SELECT COUNT(*) FROM ledger l WHERE l.account_seq = a.seq AND l.cause = 'coin_pack'),
        (SELECT COALESCE(SUM(l.change), 0) FROM ledger l WHERE l.account_seq = a.seq),
        (SELECT COUNT(*) FROM ledger l WHERE l.account_seq = a.seq AND l.balance_after !=
            l.change + COALESCE((SELECT p.balance_after FROM ledger p WHERE p.account_seq =
                l.account_seq AND p.id < l.id ORDER BY p.id DESC LIMIT 1), 0)),
        (SELECT l.balance_after FROM ledger l WHERE l.account_seq = a.seq ORDER BY l.id DESC
            LIMIT 1)
    FROM accounts a JOIN wallets w ON w.account_seq = a.seq)sql";

class WalletKill : public BothStores {
protected:
    std::map<std::string, StoredWallet> ReadWallets() const {
        std::map<std::string, StoredWallet> wallets;
        auto put = [&](const std::string& id, std::int64_t v[5]) {
            wallets[id] = {v[0], v[1], v[2], v[3], v[4]};
        };
        if (!postgresUri.empty()) {
            Server::PostgresConnection db(postgresUri);
            auto rows = db.Run(WALLET_SQL);
            for (int r = 0; r < rows.Rows(); ++r) {
                std::int64_t v[5];
                for (int c = 0; c < 5; ++c) v[c] = rows.Integer(r, c + 1);
                put(rows.Text(r, 0), v);
            }
            return wallets;
        }
        sqlite3* db = nullptr;
        sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, WALLET_SQL, -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::int64_t v[5];
            for (int c = 0; c < 5; ++c) v[c] = sqlite3_column_int64(statement, c + 1);
            put(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), v);
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return wallets;
    }
};

// One client's stream: purchase n has request id and token "<client>-n".
struct Stream {
    Login Who;
    int Answered = 0;      // purchases 1..Answered were answered 200
    bool InFlight = false; // purchase Answered+1 was sent and got no answer
};

json Purchase(const std::string& client, int n) {
    const std::string key = client + "-" + std::to_string(n);
    return {{"request_id", key}, {"product_id", 1}, {"purchase_token", "test-store:" + key}};
}

TEST_P(WalletKill, EveryAnsweredPurchaseIsStoredOnceAndARetriedOneIsPaidOnce) {
    constexpr int CLIENTS = 12, LIMIT = 4000, PACK = 1000, WELCOME = 1000;
    std::vector<Stream> streams(CLIENTS);
    for (int c = 0; c < CLIENTS; ++c) streams[c].Who = LogIn("buyer-" + std::to_string(c));

    std::atomic<int> answered{0};
    std::vector<std::thread> buyers;
    const unsigned short port = server->Port();
    for (int c = 0; c < CLIENTS; ++c)
        buyers.emplace_back([&, c] {
            Stream& s = streams[c];
            for (int n = 1; n <= LIMIT; ++n) {
                s.InFlight = true;
                try {
                    Reply reply = Send(port, http::verb::post, "/v1/coin-packs/purchase",
                                       Purchase(std::to_string(c), n).dump(), s.Who.Ticket);
                    if (reply.Status != 200) return;
                } catch (const std::exception&) {
                    return;  // cut off by the kill: not answered
                }
                s.InFlight = false;
                s.Answered = n;
                ++answered;
            }
        });
    // Kill once the stream is well under way, not at its start or end.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answered < 600 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    server->Kill();
    for (auto& buyer : buyers) buyer.join();
    ASSERT_GE(answered, 600) << "the stream was too slow to be cut mid-way";

    server = std::make_unique<ServerProcess>(data.Path(), serverOptions);
    auto before = ReadWallets();
    for (int c = 0; c < CLIENTS; ++c) {
        const Stream& s = streams[c];
        ASSERT_LT(s.Answered, LIMIT) << "client " << c << " finished before the kill";
        const StoredWallet& w = before[s.Who.AccountId];
        // The answered ones, plus perhaps the one whose answer the kill cut off: whole.
        EXPECT_GE(w.Purchases, s.Answered) << "client " << c;
        EXPECT_LE(w.Purchases, s.Answered + (s.InFlight ? 1 : 0)) << "client " << c;
        EXPECT_EQ(w.Balance, WELCOME + PACK * w.Purchases) << "client " << c;
        EXPECT_EQ(w.Balance, w.ChangeSum) << "client " << c;
        EXPECT_EQ(w.Balance, w.LastBalanceAfter) << "client " << c;
        EXPECT_EQ(w.BrokenChain, 0) << "client " << c;
    }

    // Every client sends its last purchase again (the answered last one, or the cut-off
    // one): the server pays each exactly once.
    for (int c = 0; c < CLIENTS; ++c) {
        Stream& s = streams[c];
        const int n = s.InFlight ? s.Answered + 1 : s.Answered;
        Reply again = Call(http::verb::post, "/v1/coin-packs/purchase", Purchase(std::to_string(c), n),
                           s.Who.Ticket);
        ASSERT_EQ(again.Status, 200u) << again.Raw;
        const bool wasStored = before[s.Who.AccountId].Purchases == n;
        EXPECT_EQ(again.Body["repeated"], wasStored) << "client " << c << ": " << again.Raw;
        s.Answered = n;
    }
    auto after = ReadWallets();
    for (int c = 0; c < CLIENTS; ++c) {
        const StoredWallet& w = after[streams[c].Who.AccountId];
        EXPECT_EQ(w.Purchases, streams[c].Answered) << "client " << c;
        EXPECT_EQ(w.Balance, WELCOME + PACK * streams[c].Answered) << "client " << c;
        EXPECT_EQ(w.BrokenChain, 0) << "client " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, WalletKill, ::testing::Values("SQLite", "Postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
