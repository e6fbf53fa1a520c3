// The Main runtime opened, selling and closed a thousand times, now and then
// by a process killed at a random moment: every reopening finds the database
// whole and its lock free, every step reported committed there with its
// envelope and no step refused by the close. The thousand rounds run as four
// loops of 250 over four databases, so that CTest runs them side by side.

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "main_runtime/runtime/queued_sale.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/operation_envelope.h"
#include "support/killed_child.h"
#include "support/run_task.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

constexpr int kLoops = 4;
constexpr int kRounds = 250;
// Rounds of a loop sold by a child process killed at a random moment; the
// others open, sell and close the runtime in this process, which is cheap.
constexpr int kKilledRounds = 6;
constexpr unsigned long long kSalesOfAChild = 3;
// The sales of this process are numbered from 1, those of the child of round
// r from kFirstChildSale + r * kSalesOfAChild.
constexpr unsigned long long kFirstChildSale = 1000000;
// Every in-process round checks the cheap facts; every this many rounds, and
// after each killed one, the whole file as well.
constexpr int kThoroughEvery = 50;
// Stock for every sale of a loop.
const std::string kDeepLot = countedId(9, 4);

// What a reopened database holds of its sales, or why it is not whole.
struct StoredSales {
    std::set<std::string> requests;
    std::int64_t lastSequence = 0;
    std::vector<std::string> faults;
};

// `thorough`: the whole file's integrity, and every envelope after
// `restoredThrough` restored whole with the effects of each approval.
StoredSales storedSalesOf(const StorageTransaction& transaction, bool thorough, std::int64_t restoredThrough) {
    SqliteConnection& db = transaction.connection();
    StoredSales stored;
    if (thorough) {
        auto integrity = db.prepare("PRAGMA integrity_check");
        while (integrity.step()) {
            if (integrity.text(0) != "ok") stored.faults.push_back("integrity: " + integrity.text(0));
        }
    }
    auto orphans = db.prepare("PRAGMA foreign_key_check");
    while (orphans.step()) stored.faults.push_back("row without its parent in " + orphans.text(0));
    // The local sequences run from 1 to the last one without a gap.
    auto sequences = db.prepare(
        "SELECT count(*),coalesce(max(CAST(local_sequence AS INTEGER)),0),"
        "(SELECT last_sequence FROM main_metadata WHERE id=1) FROM local_outbox");
    sequences.step();
    stored.lastSequence = sequences.int64(1);
    if (sequences.int64(0) != stored.lastSequence || std::to_string(stored.lastSequence) != sequences.text(2)) {
        stored.faults.push_back("outbox of " + sequences.text(0) + " up to sequence " + sequences.text(1) +
                                ", last sequence " + sequences.text(2));
    }
    auto requests = db.prepare(
        "SELECT r.request_id FROM local_requests r JOIN local_outbox o ON o.operation_id=r.operation_id");
    while (requests.step()) stored.requests.insert(requests.text(0));
    if (!thorough) return stored;
    auto envelopes =
        db.prepare("SELECT operation_id,envelope FROM local_outbox WHERE CAST(local_sequence AS INTEGER)>?");
    envelopes.bindInt64(1, restoredThrough);
    auto effects = db.prepare("SELECT count(*) FROM local_effects WHERE operation_id=?");
    while (envelopes.step()) {
        const OperationEnvelope envelope = OperationEnvelope::restore(envelopes.blob(1));
        if (envelope.id() != envelopes.text(0)) stored.faults.push_back("envelope of another row " + envelope.id());
        if (envelope.operation().operationType() != "ORDER_APPROVAL") continue;
        effects.bindText(1, envelope.id());
        effects.step();
        if (effects.int64(0) != static_cast<std::int64_t>(envelope.payload().at("movements").size())) {
            stored.faults.push_back("approval without its effects " + envelope.id());
        }
        effects.reset();
    }
    return stored;
}

// The parameter numbers the loop.
class RuntimeReopenTest : public SellingRuntimeTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        SellingRuntimeTest::SetUp(SeededMainDatabase().with(
            "inventory.inventory_lots",
            SeededMainDatabase::lot(kDeepLot, kCentralStock, "2027-12-31", "10000000.000000")));
        key_ = runTask(keys().obtain(file()));
        // Every round opens the file anew, in this process or in a child.
        runTask(storage_->close());
        storage_.reset();
    }

    // Checks the database of the runtime just reopened against every round so far.
    void checkReopened(MainRuntime& runtime, bool thorough) {
        auto reading = [thorough, after = restoredThrough_](StorageTransaction& transaction) {
            return storedSalesOf(transaction, thorough, after);
        };
        const StoredSales stored = runTask(runtime.services().storage().read(std::move(reading)));
        EXPECT_EQ(stored.faults, std::vector<std::string>{});
        for (const std::string& request : committed_) EXPECT_TRUE(stored.requests.contains(request)) << request;
        for (const std::string& request : refused_) EXPECT_FALSE(stored.requests.contains(request)) << request;
        if (!thorough) return;
        restoredThrough_ = stored.lastSequence;
        // A sale's steps are there in order: never a later one without the earlier.
        for (const unsigned long long sale : sales_) {
            for (int step = 1; step < QueuedSale::kSteps; ++step) {
                EXPECT_FALSE(stored.requests.contains(QueuedSale::requestId(sale, step)) &&
                             !stored.requests.contains(QueuedSale::requestId(sale, step - 1)))
                    << "sale " << sale << " step " << step;
            }
        }
    }

    // Answered: committed unless it carries a failure, which only the close's
    // own refusal may be when the step raced the close.
    void answered(const std::string& request, const MainRuntimeSnapshot& snapshot, bool racedClose) {
        const std::string error = errorOf(snapshot);
        if (racedClose && error == "Runtime closed") {
            refused(request);
            return;
        }
        EXPECT_EQ(error, "none") << request;
        if (snapshot.error) return;
        committed_.insert(request);
        refused_.erase(request);
    }

    void refused(const std::string& request) {
        refused_.insert(request);
        ++refusals_;
    }

    // Runs the next step of the sale in progress, starting a new sale when
    // none is, and closes the runtime, after the step's answer or while the
    // step is queued; a step refused by the close is tried again next time.
    void stepAndClose(MainRuntime& runtime, bool racingClose) {
        if (!selling_) {
            selling_.emplace(runtime, ++lastSale_);
            sales_.push_back(lastSale_);
            step_ = 0;
        }
        const std::string request = QueuedSale::requestId(lastSale_, step_);
        QCoro::Task<MainRuntimeSnapshot> stepping = selling_->step(runtime, step_);
        if (!racingClose) {
            answered(request, runTask(std::move(stepping)), false);
            runTask(runtime.close());
        } else {
            const std::size_t publishedBefore = published_.size();
            QCoro::Task<void> closing = runtime.close();
            try {
                answered(request, runTask(std::move(stepping)), true);
            } catch (const StateError& refusal) {
                EXPECT_EQ(refusal.message(), "Runtime closed");
                refused(request);
            }
            runTask(std::move(closing));
            EXPECT_EQ(published_.size(), publishedBefore) << "published after the close began";
        }
        if (committed_.contains(request) && ++step_ == QueuedSale::kSteps) selling_.reset();
    }

    // Sells from `first` in a child killed `pause` ms after its `progress`th
    // line, or closed on its own before that; tells whether it closed.
    bool killedSeller(unsigned long long first, int progress, int pause) {
        for (unsigned long long sale = first; sale < first + kSalesOfAChild; ++sale) sales_.push_back(sale);
        const QStringList arguments{file(), QString::fromStdString(WireJson::javascript(activeLogin().toJson())),
                                    QString::number(first), QString::number(kSalesOfAChild)};
        const QList<QByteArray> lines =
            linesOfKilledChild(TOVERA_RUNTIME_REOPEN_CHILD, arguments, key_, pause, progress);
        bool closed = false;
        for (const QByteArray& line : lines) {
            closed = closed || line == "closed";
            EXPECT_FALSE(line.startsWith("failed ")) << line.toStdString();
            if (line.startsWith("committed ")) committed_.insert(line.mid(10).toStdString());
        }
        return closed;
    }

    std::string key_;
    // Envelopes up to this sequence were restored by an earlier check.
    std::int64_t restoredThrough_ = 0;
    std::vector<unsigned long long> sales_;
    // Steps answered with a snapshot without failure, and steps refused by the close.
    std::set<std::string> committed_;
    std::set<std::string> refused_;
    int refusals_ = 0;
    // The in-process sale in progress and its next step.
    std::optional<QueuedSale> selling_;
    unsigned long long lastSale_ = 0;
    int step_ = 0;
};

TEST_P(RuntimeReopenTest, EveryReopeningFindsTheDatabaseWholeUnlockedAndHoldingEveryCommittedSale) {
    // One seed replays all four loops.
    std::mt19937 random(testSeed() + static_cast<unsigned>(GetParam()));
    std::set<int> killedRounds;
    std::uniform_int_distribution<int> anyRound(0, kRounds - 1);
    while (killedRounds.size() < std::size_t(kKilledRounds)) killedRounds.insert(anyRound(random));
    std::bernoulli_distribution racingClose(0.5);
    // A child writes one line per step and "closed" at its end: it is killed
    // anywhere from its first step to after its close.
    std::uniform_int_distribution<int> progress(0, int(kSalesOfAChild) * QueuedSale::kSteps + 1);
    std::uniform_int_distribution<int> pause(0, 40);
    int closedChildren = 0;

    bool thorough = true;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (killedRounds.contains(round)) {
            const unsigned long long first = kFirstChildSale + static_cast<unsigned long long>(round) * kSalesOfAChild;
            const int lines = progress(random);
            if (killedSeller(first, lines, pause(random))) ++closedChildren;
            thorough = true;
        } else {
            MainRuntime& runtime = openRuntime();
            checkReopened(runtime, thorough || round % kThoroughEvery == 0);
            thorough = false;
            stepAndClose(runtime, racingClose(random));
        }
        if (HasFailure()) break;
    }
    checkReopened(openRuntime(), true);
    std::cout << kRounds - kKilledRounds << " rounds in this process, " << kKilledRounds << " in killed children ("
              << closedChildren << " closed before their kill); " << committed_.size() << " steps committed, "
              << refusals_ << " refused by the close" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Loops, RuntimeReopenTest, ::testing::Range(0, kLoops));

}  // namespace
}  // namespace tovera::test
