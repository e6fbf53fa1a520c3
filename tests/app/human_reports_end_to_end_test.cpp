/*
 * Drives one long owner session through the reports screen of the real window, with a fake cloud
 * giving canned answers. The helpers press controls by key, and the test then judges a step from
 * two sides: the requests the cloud recorded and the view that is visible. The walk is ordered,
 * because later steps start from the report kind, the filters and the request log that earlier
 * ones left behind.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include "app/human_window_fixture.h"
#include "features/lot_discounts/discounted_lots_view.h"
#include "features/reports/branch_picker.h"
#include "features/reports/report_screen.h"
#include "features/reports/views/expiration_report_view.h"
#include "features/reports/views/loyalty_report_view.h"
#include "features/reports/views/profitability_report_view.h"
#include "features/reports/views/receiving_report_view.h"
#include "features/reports/views/sales_report_view.h"
#include "features/reports/views/transfers_report_view.h"
#include "support/event_loop_wait.h"
#include "support/fake_report_service.h"
#include "support/list_rows.h"
#include "support/report_answers.h"
#include "ui/controls/tv_table.h"

namespace tovera::test {
namespace {

namespace answers = report_answers;

// The receiving answer lists product A first and B second, so the test reaches them as
// report-row-0 and report-row-1.
constexpr char kProductA[] = "a1a1a1a1-1111-4222-8333-444444444444";
constexpr char kProductB[] = "b2b2b2b2-1111-4222-8333-444444444444";
constexpr char kStock[] = "5c5c5c5c-1111-4222-8333-444444444444";

// The whole app in its real window: the owner reads every report kind on
// "/human/reports", filters them, opens received products and changes a lot's
// discount.
class HumanReportsEndToEndTest : public HumanWindowTest {
protected:
    // The base call already starts the app; the answers need to be in place before the owner opens
    // the reports page, not before the window exists.
    void SetUp() override {
        HumanWindowTest::SetUp();
        reports_.setReport("sales", answers::sales(north_));
        reports_.setReport("profitability", answers::profitability());
        reports_.setReport("stock-transfers", answers::transfers());
        reports_.setReport("receiving", answers::receiving("SUPPLIER", Json::array({answers::receivedProduct(kProductA, "Aspirin"),
                                                                                     answers::receivedProduct(kProductB, "Brufen")})));
        // This standing answer names Brufen whichever product is asked for. The test queues a
        // one-off Aspirin answer ahead of it, so the two reads can be told apart on screen.
        reports_.setReport("receiving/product", answers::receivingEntries("Brufen", Json::array({answers::receivingEntry("R-2", "Amal")})));
        reports_.setReport("expiration", answers::expiration());
        reports_.setReport("loyalty", answers::loyalty());
        // The lot starts at 10 percent, so the 20 checked at the end can come only from the edit.
        // Its id is also the tail of the edit button's key.
        reports_.addLot(north_, Json{{"branch_batch_stock_id", kStock}, {"product_name", "Calmol"},
                                     {"batch_number", "B-7"}, {"expiry_date", "2024-04-10"},
                                     {"box_selling_price", "45.0000"}, {"percent", "10"},
                                     {"history", Json::array({{{"user_name", "Amal"}}})}});
    }
    ReportScreen* screen() const { return app_->window()->findChild<ReportScreen*>(); }
    // Counts requests by path and ignores the query, so reads with different filters add up. The
    // log grows through the whole test, which is why callers compare with an earlier count.
    std::size_t reads(const std::string& path) const {
        std::size_t sent = 0;
        for (const RecordedRequest& request : cloud_.requests()) sent += request.path() == path ? 1 : 0;
        return sent;
    }
    // Presses a control whose press reads `path`, and waits until the read has been shown.
    void pressReading(const QString& key, const std::string& path) {
        // Taken before the press, so that a quick request is not counted as an old one.
        const std::size_t before = reads(path);
        ASSERT_TRUE(waitUntil([&] { return shown(key) && visible(key)->isEnabled(); })) << key.toStdString();
        ASSERT_NO_FATAL_FAILURE(click(key));
        // Both halves are needed. Just after the press the busy sign may not be up yet, so its
        // absence alone proves nothing; a new request alone does not mean that its answer has been
        // drawn.
        ASSERT_TRUE(waitUntil([&] { return reads(path) > before && !shown(QStringLiteral("report-busy")); }))
            << key.toStdString();
        dropReplacedPages();
    }
    // The button key and the resource are separate because they can differ: "transfers" reads
    // "stock-transfers".
    void pressKind(const char* kind, const std::string& resource) {
        ASSERT_NO_FATAL_FAILURE(pressReading(QStringLiteral("report-kind-") + QLatin1String(kind), "/api/v1/reports/" + resource));
    }
    // Looks at visibility and not mere existence, since a view may still be a child of the window
    // while hidden.
    template <typename View>
    bool showing() const {
        for (View* view : app_->window()->findChildren<View*>()) {
            if (view->isVisible()) return true;
        }
        return false;
    }
    // Opens a choice dialog with `key` and picks `option` in it.
    void choose(const QString& key, const QString& option) {
        // Does not wait for a read, because a choice here sends nothing until Apply is pressed.
        ASSERT_NO_FATAL_FAILURE(click(key));
        ASSERT_TRUE(waitUntil([&] {
            auto* dialog = QApplication::activeModalWidget();
            return dialog != nullptr && dialog->findChild<QAbstractButton*>(option) != nullptr;
        })) << option.toStdString();
        QApplication::activeModalWidget()->findChild<QAbstractButton*>(option)->click();
        // An open modal dialog blocks input to the page behind it, so the helper returns once it
        // is gone.
        ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    }
    // Walks the log from its end, so the newest request to the resource wins. A target ending in
    // "sales?from=X" gives "from=X"; one without a question mark comes back whole, since npos + 1
    // wraps to 0. "none" means the resource was not asked for.
    std::string lastQuery(const std::string& resource) const {
        for (auto request = cloud_.requests().rbegin(); request != cloud_.requests().rend(); ++request) {
            if (request->path() == "/api/v1/reports/" + resource) return request->target.substr(request->target.find('?') + 1);
        }
        return "none";
    }
    std::string lots() const { return "/api/v1/inventory/branches/" + north_ + "/lot-discounts"; }

    // Declaration order matters: reports_ is built on service_, and north_ takes the first branch
    // before South is added. Both branches exist before SetUp starts the app.
    FakeHumanService service_{cloud_};
    FakeReportService reports_{cloud_, service_};
    std::string north_ = service_.branches().front().id;
    std::string south_ = service_.addBranch("South");
};

TEST_F(HumanReportsEndToEndTest, TheOwnerReadsEveryKindFiltersThemAndChangesALotDiscount) {
    click("mode-human");
    signIn("owner", FakeHumanService::kOwnerPassword);
    ASSERT_TRUE(waitUntil([this] { return shown("human-nav-reports"); }));
    click("human-nav-reports");
    // Sales is the kind shown on arrival, without pressing a kind button.
    ASSERT_TRUE(waitUntil([this] { return showing<SalesReportView>() && !shown(QStringLiteral("report-busy")); }));
    EXPECT_NE(lastQuery("sales").find("branch_ids=" + north_ + "," + south_), std::string::npos) << lastQuery("sales");

    // Each kind loads its own report.
    pressKind("profitability", "profitability");
    EXPECT_TRUE(showing<ProfitabilityReportView>());
    pressKind("transfers", "stock-transfers");
    EXPECT_TRUE(showing<TransfersReportView>());
    pressKind("receiving", "receiving");
    EXPECT_TRUE(showing<ReceivingReportView>());
    pressKind("expiration", "expiration");
    EXPECT_TRUE(showing<ExpirationReportView>());
    pressKind("loyalty", "loyalty");
    EXPECT_TRUE(showing<LoyaltyReportView>());
    // Lot discounts are read from the branch's inventory path and not under reports, so pressKind
    // does not fit.
    ASSERT_NO_FATAL_FAILURE(pressReading(QStringLiteral("report-kind-lotDiscounts"), lots()));
    EXPECT_TRUE(showing<DiscountedLotsView>());
    EXPECT_FALSE(showing<LoyaltyReportView>());

    // The period, the branches and the category wait for Apply.
    pressKind("sales", "sales");
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("report-period"), QStringLiteral("report-period-today")));
    EXPECT_NE(lastQuery("sales").find("from=2024-03-01"), std::string::npos) << "not applied yet";
    click("report-branches");
    ASSERT_TRUE(waitUntil([] { return qobject_cast<BranchDialog*>(QApplication::activeModalWidget()) != nullptr; }));
    auto* branches = qobject_cast<BranchDialog*>(QApplication::activeModalWidget());
    // Rows are keyed by branch code, not id. Tapping the last branch takes South out of the
    // selection, which starts with both.
    branches->tap(branches->shownRow(QStringLiteral("report-branch-") +
                                     QString::fromStdString(human().branches().back().code())));
    branches->submitButton()->click();
    ASSERT_NO_FATAL_FAILURE(pressReading(QStringLiteral("report-apply"), "/api/v1/reports/sales"));
    // The text runs straight from north_ into "&from=", so it also proves that South is gone: with
    // both branches a comma would follow north_.
    EXPECT_NE(lastQuery("sales").find("branch_ids=" + north_ + "&from=2024-03-15&to=2024-03-15"), std::string::npos)
        << lastQuery("sales");
    pressKind("profitability", "profitability");
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("report-category"), QStringLiteral("report-category-VITAMIN")));
    ASSERT_NO_FATAL_FAILURE(pressReading(QStringLiteral("report-apply"), "/api/v1/reports/profitability"));
    EXPECT_NE(lastQuery("profitability").find("category=VITAMIN"), std::string::npos) << lastQuery("profitability");

    // Product A's entries come late; B, opened meanwhile, is what shows.
    pressKind("receiving", "receiving");
    // Queued before the first row is clicked, so product A's request takes it and B's falls back
    // to the standing Brufen answer.
    reports_.answerNext("/api/v1/reports/receiving/product",
                        FakeAnswer::json(200, answers::receivingEntries("Aspirin").dump()).delivered(FakeAnswer::Delivery::held));
    ReceivingReportView* receiving = nullptr;
    for (auto* view : app_->window()->findChildren<ReceivingReportView*>()) {
        if (view->isVisible()) receiving = view;
    }
    ASSERT_NE(receiving, nullptr);
    ASSERT_NE(receiving->products()->table(), nullptr);
    ASSERT_TRUE(clickRow(*receiving->products()->table()->view(), TvRowsModel::kKeyRole, QStringLiteral("report-row-0")));
    // Waits until A's request is the one held. If B were tapped sooner, its request could take the
    // held answer.
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    // A's entries are still loading, so the list is hidden: B's row is tapped straight.
    emit receiving->products()->table()->rowTapped(QStringLiteral("report-row-1"));
    ASSERT_TRUE(waitUntil([this] { return screen()->entries().has_value() && !screen()->entriesLoading(); }));
    cloud_.releaseHeld();
    ASSERT_TRUE(waitUntil([this] { return reads("/api/v1/reports/receiving/product") == 2; }));
    // Gives A's released answer a turn to reach the screen before the checks; otherwise they could
    // pass just because it had not been handled yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(screen()->openedProduct()->productId(), kProductB);
    EXPECT_EQ(screen()->entries()->productName(), "Brufen");
    EXPECT_TRUE(showsText(QStringLiteral("Amal")));

    // A lot's discount changed from the lot-discount report, which reads the lots again.
    ASSERT_NO_FATAL_FAILURE(pressReading(QStringLiteral("report-kind-lotDiscounts"), lots()));
    // Earlier steps have read the lots too, so the two reads expected below are counted from here.
    const std::size_t before = reads(lots());
    click(QStringLiteral("discounted-lot-edit-") + QLatin1String(kStock));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("lot-discount-percent")); }));
    auto* field = visible<QLineEdit>(QStringLiteral("lot-discount-percent"));
    // Typing over a selection replaces it, so the field ends as 20 whatever it held.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("20"));
    click(QStringLiteral("lot-discount-save"));
    // The dialog's look-up, then the list read again after the change.
    ASSERT_TRUE(waitUntil([&] {
        return reports_.discountChanges() == 1 && reads(lots()) >= before + 2 && !shown(QStringLiteral("report-busy")) &&
               showing<DiscountedLotsView>();
    }));
    // Checks the value stored in the fake service; the next wait checks that the list shows it.
    EXPECT_EQ(reports_.lot(kStock)->at("percent"), "20");
    ASSERT_TRUE(waitUntil([this] { return showsText(QStringLiteral("20%")); }));
}

}  // namespace
}  // namespace tovera::test
