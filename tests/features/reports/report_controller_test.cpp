/*
 * Checks how a ReportController settles loads that end late, fail, are overtaken or outlive it.
 * Some loaders wait on a promise that the test answers when it chooses, others throw at once. The
 * fixture hands the controller two callbacks, one telling whether its owner is still current and
 * one taking authentication problems, and both work on fixture members that the tests read back.
 * Most tests start a load, change something while it waits, then answer the loader, run the task
 * out and compare the state and the count of changed signals.
 */
#include "features/reports/report_controller.h"

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// A loader that waits for the test to answer it.
struct PendingLoad {
    // QPromise can be moved but not copied, so it is shared: the loader's lambda stays copyable
    // and keeps the promise alive by itself.
    std::shared_ptr<QPromise<std::string>> answer = std::make_shared<QPromise<std::string>>();

    PendingLoad() { answer->start(); }

    ReportController::Loader loader() const {
        return [answer = answer]() -> QCoro::Task<std::any> {
            // A lambda coroutine reaches its captures through the closure object, so the future is
            // taken into a local before the first suspension and nothing captured is needed after
            // it.
            QFuture<std::string> future = answer->future();
            co_return std::any(co_await future);
        };
    }
    void finish(const std::string& report) {
        // The result goes in first, because a finished future accepts no more results.
        answer->addResult(report);
        answer->finish();
    }
    template <typename Failure>
    void fail(Failure failure) {
        // The exception is stored in the future and thrown again where the loader awaits it, so it
        // reaches the controller from inside the load.
        answer->setException(std::make_exception_ptr(std::move(failure)));
        answer->finish();
    }
};

ReportController::Loader throwing(std::exception_ptr failure) {
    return [failure]() -> QCoro::Task<std::any> {
        std::rethrow_exception(failure);
        // Not reached, but it makes the lambda a coroutine: the exception then travels in the
        // returned task instead of leaving the call itself.
        co_return std::any();
    };
}

ProblemFailure problem(int status) { return ProblemFailure(ProblemDetails::fromJson(status, Json::object())); }

class ReportControllerTest : public ::testing::Test {
protected:
    void SetUp() override { watch(); }

    // Connections go with the controller that sends the signal, so a test that replaces
    // controller_ must call this again. The count runs on across controllers.
    void watch() {
        QObject::connect(controller_.get(), &ReportController::changed, [this] { ++notified_; });
    }

    const std::string* shown() const { return controller_->reportAs<std::string>(); }

    std::unique_ptr<ReportController> makeController() {
        return std::make_unique<ReportController>(
            [this] {
                ++currentAsked_;
                return current_;
            },
            [this](ProblemDetails problem) -> QCoro::Task<void> {
                authProblems_.push_back(problem);
                co_return;
            });
    }

    bool current_ = true;
    int currentAsked_ = 0;
    std::vector<ProblemDetails> authProblems_;
    // Declared after the members its callbacks use, so it is built after them and destroyed before
    // them.
    std::unique_ptr<ReportController> controller_ = makeController();
    int notified_ = 0;
};

TEST_F(ReportControllerTest, OnlyTheNewestLoadShowsWhateverOrderTheyFinishIn) {
    PendingLoad first;
    PendingLoad second;
    // A task runs as soon as it is called, up to its first wait, so the first load is already
    // pending when the second starts.
    QCoro::Task<void> firstLoad = controller_->load(first.loader());
    QCoro::Task<void> secondLoad = controller_->load(second.loader());
    EXPECT_TRUE(controller_->loading());

    second.finish("second");
    runTask(std::move(secondLoad));
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(*shown(), "second");
    EXPECT_FALSE(controller_->loading());
    const int afterSecond = notified_;

    first.finish("first");
    runTask(std::move(firstLoad));
    EXPECT_EQ(*shown(), "second");
    EXPECT_FALSE(controller_->loading());
    EXPECT_EQ(notified_, afterSecond);
}

TEST_F(ReportControllerTest, ALoadKeepsThePreviousReportUntilItEndsAndDropsTheOldFailure) {
    runTask(controller_->load(throwing(std::make_exception_ptr(problem(500)))));
    ASSERT_EQ(controller_->failure(), "REPORT_FAILED");
    runTask(controller_->loadReport<std::string>([]() -> QCoro::Task<std::string> { co_return "kept"; }));

    PendingLoad next;
    // While this load waits the earlier report stays readable; its failure then removes the report
    // and leaves a code.
    QCoro::Task<void> loading = controller_->load(next.loader());
    EXPECT_TRUE(controller_->loading());
    EXPECT_EQ(controller_->failure(), std::nullopt);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(*shown(), "kept");
    next.fail(problem(403));
    runTask(std::move(loading));
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(controller_->failure(), "ACCESS_DENIED");
}

TEST_F(ReportControllerTest, FailuresBecomeStableCodes) {
    struct Case {
        std::exception_ptr failure;
        std::string code;
        std::size_t authCalls;
    };
    // Statuses 401, 403 and 0 have codes of their own, and so does a FormatException. The other
    // statuses and exceptions here share REPORT_FAILED.
    const std::vector<Case> cases = {
        {std::make_exception_ptr(problem(401)), "AUTHENTICATION_REQUIRED", 1},
        {std::make_exception_ptr(problem(403)), "ACCESS_DENIED", 0},
        {std::make_exception_ptr(problem(0)), "TRANSPORT_UNAVAILABLE", 0},
        {std::make_exception_ptr(problem(500)), "REPORT_FAILED", 0},
        {std::make_exception_ptr(problem(404)), "REPORT_FAILED", 0},
        {std::make_exception_ptr(FormatException("From must be before To")), "INVALID_REPORT_RESPONSE", 0},
        {std::make_exception_ptr(StateError("Storage is closed")), "REPORT_FAILED", 0},
        {std::make_exception_ptr(std::runtime_error("boom")), "REPORT_FAILED", 0},
    };
    for (const Case& c : cases) {
        authProblems_.clear();
        // A report is loaded first, so that its absence afterwards is the work of the failure.
        runTask(controller_->loadReport<std::string>([]() -> QCoro::Task<std::string> { co_return "before"; }));
        runTask(controller_->load(throwing(c.failure)));
        EXPECT_EQ(controller_->failure(), c.code) << c.code;
        EXPECT_FALSE(controller_->hasReport()) << c.code;
        EXPECT_FALSE(controller_->loading()) << c.code;
        ASSERT_EQ(authProblems_.size(), c.authCalls) << c.code;
        if (c.authCalls == 1) EXPECT_EQ(authProblems_.front().status(), 401);
    }
}

TEST_F(ReportControllerTest, AFailingAuthenticationCallbackStillEndsTheLoadThenLeavesIt) {
    controller_ = std::make_unique<ReportController>(
        [] { return true; },
        [](ProblemDetails) -> QCoro::Task<void> {
            throw StateError("sign-out failed");
            co_return;
        });
    watch();
    // The callback's exception comes out of load(), yet the code is set and loading has ended by
    // then.
    EXPECT_THROW(runTask(controller_->load(throwing(std::make_exception_ptr(problem(401))))), StateError);
    EXPECT_EQ(controller_->failure(), "AUTHENTICATION_REQUIRED");
    EXPECT_FALSE(controller_->loading());
}

TEST_F(ReportControllerTest, ClearDuringALoadDropsItsResult) {
    PendingLoad pending;
    QCoro::Task<void> loading = controller_->load(pending.loader());
    controller_->clear();
    EXPECT_FALSE(controller_->loading());
    const int afterClear = notified_;
    pending.finish("late");
    runTask(std::move(loading));
    EXPECT_FALSE(controller_->hasReport());
    EXPECT_EQ(notified_, afterClear);
}

TEST_F(ReportControllerTest, AfterDisposeNothingChangesOrNotifies) {
    PendingLoad pending;
    QCoro::Task<void> loading = controller_->load(pending.loader());
    controller_->dispose();
    // Counted after dispose(), so a signal sent by disposing itself would not matter.
    const int afterDispose = notified_;
    EXPECT_FALSE(controller_->active());
    pending.finish("late");
    runTask(std::move(loading));
    runTask(controller_->loadReport<std::string>([]() -> QCoro::Task<std::string> { co_return "again"; }));
    controller_->clear();
    EXPECT_FALSE(controller_->hasReport());
    EXPECT_EQ(notified_, afterDispose);
}

TEST_F(ReportControllerTest, ALoadEndingAfterTheControllerIsGoneTouchesNothing) {
    for (const bool signedOut : {false, true}) {
        controller_ = makeController();
        watch();
        PendingLoad pending;
        QCoro::Task<void> loading = controller_->load(pending.loader());
        const int notified = notified_;
        const int asked = currentAsked_;
        // The load is still suspended here and resumes with its controller destroyed, once with a
        // result and once with a 401.
        controller_.reset();
        if (signedOut) {
            pending.fail(problem(401));
        } else {
            pending.finish("late");
        }
        EXPECT_NO_THROW(runTask(std::move(loading))) << signedOut;
        EXPECT_EQ(notified_, notified) << signedOut;
        EXPECT_EQ(currentAsked_, asked) << "its owner is not asked either; " << signedOut;
        EXPECT_TRUE(authProblems_.empty()) << "a late refusal signs nobody out";
    }
}

TEST_F(ReportControllerTest, WhenTheOwnerIsNoLongerCurrentTheControllerStandsStill) {
    PendingLoad pending;
    QCoro::Task<void> loading = controller_->load(pending.loader());
    const int started = notified_;
    current_ = false;
    pending.finish("late");
    runTask(std::move(loading));
    EXPECT_FALSE(controller_->hasReport());
    // Loading stays true because a controller whose owner is not current leaves its state alone,
    // even to end a load.
    EXPECT_TRUE(controller_->loading());
    int loads = 0;
    runTask(controller_->load([&loads]() -> QCoro::Task<std::any> {
        ++loads;
        co_return std::any(std::string("new runtime"));
    }));
    controller_->clear();
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(notified_, started);
    EXPECT_TRUE(controller_->loading());
}

}  // namespace
}  // namespace tovera::test
