// The counter selling in a child process killed at random moments: after each
// kill the journal reads back whole, an action in doubt is recovered to the
// result it committed or discarded when it never committed, and the database
// holds every order once with an outbox without a gap.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "features/counter/counter_controller.h"
#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "features/counter/stored_orders.h"
#include "support/killed_child.h"
#include "support/run_task.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

constexpr int kRounds = 10;
constexpr unsigned long long kSalesOfAChild = 2;
// A child prints a line per step: five steps a sale.
constexpr int kLinesOfAChild = int(kSalesOfAChild) * 5 + 1;
const std::string kDeepLot = countedId(9, 5);

class CounterJournalProcessTest : public CounterRuntimeTest {
protected:
    void SetUp() override {
        CounterRuntimeTest::SetUp(SeededMainDatabase().with(
            "inventory.inventory_lots",
            SeededMainDatabase::lot(kDeepLot, kCentralStock, "2026-03-30", "10000000.000000")));
        key_ = runTask(keys().obtain(file()));
        runTask(storage_->close());
        storage_.reset();
    }

    std::string failure(const CounterController& counter) {
        if (!counter.error()) return "none";
        try {
            std::rethrow_exception(counter.error());
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    // Settles what the killed child left in doubt and checks the database.
    void settleAndCheck(MainRuntime& runtime) {
        MainCounterBackend backend(counterServices(runtime));
        CounterController counter(backend, [this] { return nextAction(); },
                                  [](std::function<void()>) { return QMetaObject::Connection(); });
        runTask(counter.load());
        ASSERT_EQ(failure(counter), "none");
        MainStorage& storage = runtime.services().storage();
        const auto read = [&storage] { return runTask(storage.read([](StorageTransaction& t) { return storedOrdersOf(t); })); };
        const StoredOrders before = read();
        EXPECT_EQ(before.faults, std::vector<std::string>{});
        if (counter.pending()) {
            const CounterAction doubtful = *counter.pending();
            if (runTask(backend.committed(doubtful))) {
                ++recovered_;
                runTask(counter.recover());
                EXPECT_EQ(failure(counter), "none");
                // Its result came back: nothing committed again.
                EXPECT_EQ(read().outbox, before.outbox);
                EXPECT_TRUE(counter.history().back().contains("result"));
            } else {
                ++discarded_;
                runTask(counter.discardUncommitted());
                EXPECT_EQ(failure(counter), "none");
                EXPECT_FALSE(runTask(backend.committed(doubtful)));
                discardedActions_.push_back(doubtful);
            }
            EXPECT_FALSE(counter.pending());
        }
        for (const CounterAction& action : discardedActions_) EXPECT_FALSE(runTask(backend.committed(action)));
        for (const std::string& order : opened_) EXPECT_TRUE(before.orders.contains(order)) << order;
        counter.dispose();
    }

    bool killedSeller(unsigned long long first, int progress, int pause) {
        const QStringList arguments{file(), QString::fromStdString(WireJson::javascript(activeLogin().toJson())),
                                    QString::number(first), QString::number(kSalesOfAChild)};
        const QList<QByteArray> lines =
            linesOfKilledChild(TOVERA_COUNTER_JOURNAL_CHILD, arguments, key_, pause, progress);
        bool closed = false;
        for (const QByteArray& line : lines) {
            closed = closed || line == "closed";
            EXPECT_FALSE(line.startsWith("failed ")) << line.toStdString();
            if (line.startsWith("done OPEN ")) opened_.insert(line.mid(10).toStdString());
        }
        return closed;
    }

    std::string key_;
    std::set<std::string> opened_;
    std::vector<CounterAction> discardedActions_;
    int recovered_ = 0;
    int discarded_ = 0;
};

TEST_F(CounterJournalProcessTest, EveryRestartFindsTheJournalWholeAndNothingCommittedTwice) {
    std::mt19937 random(testSeed());
    std::uniform_int_distribution<int> progress(0, kLinesOfAChild);
    // A step takes some hundred milliseconds here: the kill falls anywhere in it.
    std::uniform_int_distribution<int> pause(0, 400);
    int closed = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (killedSeller(100 + static_cast<unsigned long long>(round) * kSalesOfAChild, progress(random),
                         pause(random))) {
            ++closed;
        }
        MainRuntime& runtime = openRuntime();
        settleAndCheck(runtime);
        runTask(runtime.close());
        if (HasFailure()) break;
    }
    std::cout << kRounds << " children (" << closed << " closed before their kill); " << opened_.size()
              << " orders opened, " << recovered_ << " actions recovered, " << discarded_ << " discarded"
              << std::endl;
}

}  // namespace
}  // namespace tovera::test
