// The Main's call-centre and recall activity in the real window against the
// fake cloud: an order the call centre placed is accepted by a routine pass
// and shows so; a recall is applied by a Full Sync and shows what Main found;
// a recall whose acknowledgement failed is tried again from its page, once
// however often the button is pressed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPointer>

#include <chrono>

#include "app/main_sale_window_fixture.h"
#include "main_runtime/call_center/call_center_requests.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/sales/seeded_orders.h"
#include "router/router.h"
#include "support/directive_checkpoints.h"
#include "support/fake_branch_recalls.h"
#include "support/fake_call_center_service.h"
#include "support/screen_images.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

// Both ids are fixed because the tests use them on both sides: to place the order or recall in a
// fake and to look it up again, and for the recall also to build the retry button's key.
const std::string kCallRequest = countedId(0x3, 41);
const std::string kRecall = testUuid(2201);

// Joins a fake call centre and a fake recall service to the branch feed and the checkpoint of the
// sale fixture. What Main uploads can so change their state and come back to it as feed changes.
// The tests call startApp themselves, after SetUp has put these hooks in place.
class MainActivityEndToEndTest : public MainFirstSaleEndToEndTest {
protected:
    void SetUp() override {
        MainFirstSaleEndToEndTest::SetUp();
        // The branch feed answers the call centre's decisions and the recalls' applications.
        branch_.echoWith([this](const OperationEnvelope& envelope) {
            // Both services are offered the same envelope and their changes go back as one list,
            // the call centre's first.
            std::vector<Json> changes = callCenter_.changes(envelope);
            for (Json& change : recalls_.service().applyUpload(envelope)) changes.push_back(std::move(change));
            return changes;
        });
        // The checkpoint content below is built from this same recall service, so the seeded stock
        // has to be held there before a Full Sync captures one.
        holdSeedStock(recalls_.service(), seed_, kCentralStock);
        fullSync_.checkpointContent([this](CheckpointPages& pages) {
            // Runs when a checkpoint is asked for, so the revision and the applied position are
            // those of that moment and not of SetUp. The old pages are read as an argument and
            // then replaced as a whole.
            pages = pharmacyCheckpoint(capturedContext(scope_, pages), withHeldStock(recalls_.service(), seed_),
                                       branch_.revision(), tills_, paymentTerminal_);
            // Comes after the assignment, which would otherwise overwrite what it adds to the
            // pages.
            proveApplications(recalls_.service(), branch_.appliedThrough(), pages);
        });
    }

    // The row's texts under a part key, as the call-centre table draws them.
    QString callCenterText(const QString& key) const {
        // The part key carries the request's index, so the rows are searched until one has text
        // under it. A hidden table and a missing text both give an empty string, which lets the
        // waits poll this freely.
        auto* table = visible<TvRowsTable>(QStringLiteral("main-call-center-table"));
        for (int row = 0; table != nullptr && row < table->model().rowCount(); ++row) {
            if (QString text = table->model().textOf(row, key); !text.isEmpty()) return text;
        }
        return {};
    }
    // The one recall row's texts under a cell key.
    QString recallText(const QString& key) const {
        auto* table = visible<TvRowsTable>(QStringLiteral("main-recall-table"));
        // Anything but exactly one row reads as empty, so a recall listed twice makes the waits
        // fail instead of matching on its first row.
        if (table == nullptr || table->model().rowCount() != 1) return {};
        return table->model().textOf(0, key);
    }
    QString recallState() const { return recallText(QStringLiteral("main-recall-state")); }

    // The lambda reads the branch's applied and acknowledged positions afresh on each call, so the
    // service follows the uploads as they happen.
    FakeCallCenterService callCenter_{cloud_, scope_, FakeMainLogin::kToken,
                                      [this] { return std::pair{branch_.appliedThrough(), branch_.acknowledged()}; }};
    FakeBranchRecalls recalls_{cloud_, scope_, login_.sessionId(), FakeMainLogin::kToken};
};

TEST_F(MainActivityEndToEndTest, AnOrderTheCallCenterPlacedShowsAcceptedAfterARoutinePass) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    // Placed after the installation has finished, so it is left to a later pass to bring the order
    // to Main.
    callCenter_.order(callCenterView(kCallRequest, countedId(0x7, 41), {boxes(1, "1")}));

    app_->router().go(QStringLiteral("/main/call-center"));
    // Seeing the empty page first shows that the accepted row below comes from the sync press and
    // was not there on opening.
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-call-center-empty")); }))
        << "the page read the Main's activity before any order came";
    click(QStringLiteral("main-call-center-sync"));
    const QString state = QStringLiteral("main-call-center-request-0-state");
    // One press covers the whole way: the pass fetches the order, Main accepts it, and the table
    // redraws.
    ASSERT_TRUE(waitUntil([&] { return callCenterText(state) == "Accepted · take the payment on Main when the customer picks it up"; }))
        << callCenterText(state).toStdString();
    EXPECT_TRUE(shown(QStringLiteral("main-call-center-requests")));
    EXPECT_EQ(callCenterText(QStringLiteral("main-call-center-request-0-customer")), "Mona Adel · +201000000001");
    EXPECT_FALSE(callCenterText(QStringLiteral("main-call-center-request-0-total")).isEmpty());
    // The call centre's own record has changed as well, so the decision has left Main and is not
    // just drawn on its page.
    EXPECT_EQ(callCenter_.orderView(kCallRequest).at("state"), "APPROVED");

    // The next pass has the decision's upload answered.
    ASSERT_TRUE(waitUntil([this] { return visible<QAbstractButton>(QStringLiteral("main-call-center-sync"))->isEnabled(); }));
    click(QStringLiteral("main-call-center-sync"));
    ASSERT_TRUE(waitUntil([&] { return callCenterText(QStringLiteral("main-call-center-request-0-sync")) == "Synced"; }))
        << callCenterText(QStringLiteral("main-call-center-request-0-sync")).toStdString();
    EXPECT_TRUE(saveScreenImage(app_->window(), QStringLiteral("main-call-center-accepted")));
}

TEST_F(MainActivityEndToEndTest, ARecallAppliedByAFullSyncShowsWhatMainFoundOnceTheCheckpointProvesIt) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    recalls_.place(kRecall, kCentralBatch, "Contaminated");
    // Waits for Main to be idle, so that the press starts a Full Sync of its own and does not fall
    // into work still running.
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-full-sync")) && !main().busy(); }));
    click(QStringLiteral("main-full-sync"));
    // The recall captures and installs a checkpoint of its own: a loaded machine needs longer than usual.
    ASSERT_TRUE(waitUntil([this] { return !main().busy() && recalls_.service().state(kRecall) == "ACKNOWLEDGED"; },
                          std::chrono::minutes(3)))
        << recalls_.service().state(kRecall);
    ASSERT_TRUE(main().snapshot().has_value());
    EXPECT_EQ(main().snapshot()->error, nullptr);
    EXPECT_EQ(recalls_.service().directive(kRecall).at("application").at("outcome"), "APPLIED");

    app_->router().go(QStringLiteral("/main/recall"));
    ASSERT_TRUE(waitUntil([this] { return recallState() == "Applied · synced"; })) << recallState().toStdString();
    EXPECT_EQ(recallText(QStringLiteral("main-recall-found")), "Stock quarantined");
    // The page shows the batch number, not the id the recall was placed with.
    EXPECT_EQ(recallText(QStringLiteral("main-recall-batch")), "1001");
    EXPECT_EQ(textOf(QStringLiteral("main-recall-detail-found")), "Stock quarantined");
    EXPECT_EQ(textOf(QStringLiteral("main-recall-detail-sync")), "Synced");
    // An acknowledged recall offers no retry button.
    EXPECT_FALSE(shown(QStringLiteral("main-recall-retry-") + QString::fromStdString(kRecall)));
    EXPECT_TRUE(saveScreenImage(app_->window(), QStringLiteral("main-recall-applied")));
}

TEST_F(MainActivityEndToEndTest, ARecallWhoseAcknowledgementFailedIsTriedAgainOnceFromItsPage) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    app_->router().go(QStringLiteral("/main/recall"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-recall-empty")); }));

    recalls_.place(kRecall, kCentralBatch, "Contaminated");
    // Set before the pass that learns of the recall, so that its first acknowledgement is the one
    // that fails.
    recalls_.failAcknowledgement(kRecall);
    // The page leads to the Main's synchronization, whose routine pass learns of the recall.
    click(QStringLiteral("main-recall-sync"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-sync-refresh")) && !main().busy(); }));
    click(QStringLiteral("main-sync-refresh"));
    ASSERT_TRUE(waitUntil([this] { return !main().busy(); }));
    app_->router().go(QStringLiteral("/main/recall"));
    // The failure has to show on the page before a retry can be pressed there.
    ASSERT_TRUE(waitUntil([this] { return recallState() == "Failed · retry"; })) << recallState().toStdString();
    const QString retry = QStringLiteral("main-recall-retry-") + QString::fromStdString(kRecall);
    ASSERT_TRUE(waitUntil([&] { return shown(retry); }));
    EXPECT_EQ(visible<TextView>(QStringLiteral("main-recall-detail-batch"))->text(), "1001") << "the catalogue's batch";
    EXPECT_EQ(visible<TextView>(QStringLiteral("main-recall-detail-reason"))->text(), "Contaminated");
    EXPECT_TRUE(saveScreenImage(app_->window(), QStringLiteral("main-recall-ack-failed")));

    // The first click may redraw the page and delete the button. QPointer then turns null and the
    // second click is skipped; if the button survives, the second click tests that a repeated
    // press sends nothing more. The count of one below holds either way.
    QPointer<QAbstractButton> button = visible<QAbstractButton>(retry);
    ASSERT_TRUE(button && button->isEnabled());
    button->click();
    if (button) button->click();
    ASSERT_TRUE(waitUntil([&] { return recallState() == "Pending"; })) << recallState().toStdString();
    EXPECT_EQ(recalls_.service().count("retry"), 1) << "pressed twice, sent once";
    // The retry puts the recall back to pending on the service too, matching what the page shows.
    EXPECT_EQ(recalls_.service().state(kRecall), "PENDING");
    EXPECT_FALSE(shown(retry)) << "nothing is left to try again";
    EXPECT_FALSE(shown(QStringLiteral("main-recall-problem")));
}

}  // namespace
}  // namespace tovera::test
