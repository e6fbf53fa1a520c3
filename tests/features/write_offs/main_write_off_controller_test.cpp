/*
 * Drives a MainWriteOffController over a fake log and checks what it holds after a read that
 * succeeds, fails, overlaps another or ends too late. The controller gets two callbacks, the log's
 * reader and a look at current_, so a test steers it by changing fixture fields between calls. For
 * a read in flight a test puts a started promise in the gate, calls load(), changes something,
 * then finishes the promise and runs the held task to its end.
 */
#include "features/write_offs/main_write_off_controller.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "protocol/core/failures.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

WriteOffRecord record(const std::string& kind) {
    return WriteOffRecord({.kind = kind, .status = "WAITING_FOR_SYNC"});
}

// A log whose reads the test answers: the records, or a failure, once the gate opens.
struct FakeLog {
    std::vector<WriteOffRecord> records;
    bool fails = false;
    int reads = 0;
    std::shared_ptr<QPromise<void>> gate;

    MainWriteOffController::ReadLog reader() {
        return [this]() -> QCoro::Task<std::vector<WriteOffRecord>> {
            // Counted before the wait, so a read held at the gate already shows in the number.
            ++reads;
            if (gate) {
                QFuture<void> open = gate->future();
                co_await open;
            }
            if (fails) throw StateError("Storage is closed");
            co_return records;
        };
    }
};

class MainWriteOffControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        log_.records = {record("EXPIRY_MANUAL"), record("SUPPLIER_RETURN")};
        controller_ = std::make_unique<MainWriteOffController>(log_.reader(), [this] { return current_; });
        // A read signals at its start and at its end. The flag is gathered with an or, since the
        // last signal alone would find loading() false again.
        QObject::connect(controller_.get(), &MainWriteOffController::changed, [this] {
            ++notified_;
            loadingSeen_ = loadingSeen_ || controller_->loading();
        });
    }

    FakeLog log_;
    bool current_ = true;
    std::unique_ptr<MainWriteOffController> controller_;
    int notified_ = 0;
    bool loadingSeen_ = false;
};

TEST_F(MainWriteOffControllerTest, AReadShowsLoadingThenItsRecords) {
    runTask(controller_->load());
    EXPECT_TRUE(loadingSeen_);
    EXPECT_FALSE(controller_->loading());
    EXPECT_EQ(controller_->records().size(), 2u);
    EXPECT_EQ(notified_, 2);
}

TEST_F(MainWriteOffControllerTest, ACallDuringAReadIsDroppedNotQueued) {
    log_.gate = std::make_shared<QPromise<void>>();
    log_.gate->start();
    QCoro::Task<void> first = controller_->load();
    // The gate is still shut here. A call queued behind the first would keep runTask waiting for a
    // gate that opens only below.
    runTask(controller_->load());
    EXPECT_EQ(log_.reads, 1);
    log_.gate->finish();
    runTask(std::move(first));
    EXPECT_EQ(log_.reads, 1);
    EXPECT_EQ(controller_->records().size(), 2u);
}

TEST_F(MainWriteOffControllerTest, AFailedReadKeepsTheLastListUntilARefreshSucceeds) {
    runTask(controller_->load());
    log_.fails = true;
    // One record against the two already held, so the size alone tells which list the controller
    // shows.
    log_.records = {record("EXPIRY_SWEEP")};
    runTask(controller_->load());
    EXPECT_TRUE(controller_->failed());
    EXPECT_EQ(controller_->records().size(), 2u);
    log_.fails = false;
    runTask(controller_->load());
    EXPECT_FALSE(controller_->failed());
    ASSERT_EQ(controller_->records().size(), 1u);
    EXPECT_EQ(controller_->records()[0].kind(), "EXPIRY_SWEEP");
}

TEST_F(MainWriteOffControllerTest, ALateResultForAnotherRuntimeOrADisposedPageIsDropped) {
    log_.gate = std::make_shared<QPromise<void>>();
    log_.gate->start();
    QCoro::Task<void> reading = controller_->load();
    current_ = false;
    log_.gate->finish();
    runTask(std::move(reading));
    EXPECT_TRUE(controller_->records().empty());
    runTask(controller_->load());
    EXPECT_EQ(log_.reads, 1) << "no read while the runtime is not current";

    current_ = true;
    // The promise above is finished and would let this read through at once.
    log_.gate = std::make_shared<QPromise<void>>();
    log_.gate->start();
    reading = controller_->load();
    // Taken once the read has begun, so an equal count at the end means its result signalled
    // nothing.
    const int before = notified_;
    controller_->dispose();
    log_.gate->finish();
    runTask(std::move(reading));
    EXPECT_TRUE(controller_->records().empty());
    EXPECT_EQ(notified_, before);
}

}  // namespace
}  // namespace tovera::test
