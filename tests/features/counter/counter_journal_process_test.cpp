// The counter selling in a child process killed at random moments: after each
// kill the journal reads back whole, an action in doubt is recovered to the
// result it committed or discarded when it never committed, and the database
// holds every order once with an outbox without a gap. Sold through the
// screen, the restarted screen shows the order or the unfinished notice, its
// "Check what happened" settles the action, and no order is paid or closed twice.

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <random>
#include <set>

#include "features/counter/counter_controller.h"
#include "features/counter/counter_screen.h"
#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "features/counter/stored_orders.h"
#include "payment_fixture.h"
#include "support/event_loop_wait.h"
#include "support/killed_child.h"
#include "support/manual_scheduler.h"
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

    bool killedSeller(unsigned long long first, int progress, int pause, bool throughScreen = false) {
        QStringList arguments{file(), QString::fromStdString(WireJson::javascript(activeLogin().toJson())),
                              QString::number(first), QString::number(kSalesOfAChild)};
        if (throughScreen) arguments << QStringLiteral("screen");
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

    // Each payment and closing of an order in the outbox that is there more than once.
    static std::vector<std::string> repeatedPaymentsOrClosings(MainStorage& storage) {
        return runTask(storage.read([](StorageTransaction& transaction) {
            auto repeated = transaction.connection().prepare(
                "SELECT json_extract(CAST(envelope AS TEXT),'$.operation_type') AS type,"
                "json_extract(CAST(envelope AS TEXT),'$.payload.order_id') AS orderId FROM local_outbox "
                "WHERE type IN ('ORDER_PAYMENT','ORDER_CLOSURE') GROUP BY type,orderId HAVING count(*)>1");
            std::vector<std::string> found;
            while (repeated.step()) found.push_back(repeated.text(0) + " " + repeated.text(1));
            return found;
        }));
    }

    // The restarted counter screen: the order it was at, or the unfinished
    // action and its "Check what happened", which settles it.
    void settleOnTheScreen(MainRuntime& runtime) {
        MainCounterBackend backend(counterServices(runtime));
        CounterController counter(backend, [this] { return nextAction(); },
                                  [](std::function<void()>) { return QMetaObject::Connection(); });
        ManualClock clock;
        ManualScheduler scheduler(clock);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        CounterScreenConfig config;
        config.controller = &counter;
        config.onOrders = [] {};
        layout->addWidget(new CounterScreen(std::move(config), scheduler));
        window.resize(1280, 860);
        window.show();
        runTask(counter.load());
        QCoreApplication::processEvents();
        ASSERT_EQ(failure(counter), "none");
        EXPECT_EQ(showing(window, "counter-unfinished"), counter.pending().has_value());
        if (counter.pending()) {
            ++recovered_;
            keyed<QPushButton>(window, "counter-recover")->click();
            ASSERT_TRUE(waitUntil([&] { return !counter.busy(); }));
            QCoreApplication::processEvents();
            EXPECT_EQ(failure(counter), "none");
            EXPECT_FALSE(counter.pending());
            EXPECT_FALSE(showing(window, "counter-unfinished"));
        }
        if (counter.orderId()) {
            ASSERT_TRUE(counter.view() && counter.view()->order);
            EXPECT_EQ(counter.view()->order->orderId(), counter.orderId());
            EXPECT_TRUE(showing(window, "counter-order-status"));
            opened_.insert(*counter.orderId());
        }
        EXPECT_FALSE(showing(window, "counter-error"));
        EXPECT_EQ(repeatedPaymentsOrClosings(runtime.services().storage()), std::vector<std::string>{});
        counter.dispose();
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

TEST_F(CounterJournalProcessTest, TheRestartedScreenSettlesWhatTheKilledOneLeftAndPaysNothingTwice) {
    // A few kills only: each child starts a screen under the sanitizers.
    constexpr int kScreenRounds = 3;
    std::mt19937 random(testSeed());
    std::uniform_int_distribution<int> progress(0, kLinesOfAChild);
    std::uniform_int_distribution<int> pause(0, 400);
    for (int round = 0; round < kScreenRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        killedSeller(300 + static_cast<unsigned long long>(round) * kSalesOfAChild, progress(random), pause(random), true);
        MainRuntime& runtime = openRuntime();
        settleOnTheScreen(runtime);
        runTask(runtime.close());
        if (HasFailure()) break;
    }
    std::cout << kScreenRounds << " children through the screen; " << opened_.size() << " orders, " << recovered_
              << " actions settled by Check what happened" << std::endl;
}

}  // namespace
}  // namespace tovera::test
