/*
 * Runs the report screen as a real widget against a fake cloud, signed in as an owner with two
 * branches. A test opens a screen, waits for its first reads, then clicks controls or calls the
 * screen's coroutine steps, and compares the widgets, found by object name, with the requests the
 * cloud recorded. The helpers turn the event loop until a step and its reads have ended, then
 * delete the views it replaced. The request log and the report controller outlive a single screen,
 * so a test that opens several must count from where it stands.
 */
#include "features/reports/report_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <set>

#include "features/lot_discounts/discounted_lots_view.h"
#include "features/reports/branch_picker.h"
#include "features/reports/filter_button.h"
#include "features/reports/report_controller.h"
#include "features/reports/report_dates_picker.h"
#include "features/reports/views/expiration_report_view.h"
#include "features/reports/views/loyalty_report_view.h"
#include "features/reports/views/sales_report_view.h"
#include "report_fixture.h"
#include "report_looks.h"
#include "features/reports/report_table.h"
#include "support/event_loop_wait.h"
#include "support/rows_table_parts.h"
#include "support/screen_images.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_calendar.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

namespace answers = report_answers;
using namespace std::chrono;

constexpr char kProductA[] = "a1a1a1a1-1111-4222-8333-444444444444";
constexpr char kProductB[] = "b2b2b2b2-1111-4222-8333-444444444444";
constexpr char kSupplier[] = "5a5a5a5a-1111-4222-8333-444444444444";
// Names the same lot in the expiration report and in the lot-discount data, so that an edit
// started from the report finds its lot.
constexpr char kStock[] = "5c5c5c5c-1111-4222-8333-444444444444";

// One lot of the expiration report. Its 26 days left fit the business date of 15 March 2024: 16
// days to the end of March and 10 more to 10 April. The lot id "l1" ends the name of the table
// part that tests look up, "expiry-discount-l1".
Json expiryLot(const std::string& branchId, const std::string& stock) {
    return Json{{"lot_id", "l1"},         {"branch_name", "North"},     {"name", "Calmol"},
                {"unit_name", "Box"},     {"category", "MEDICINE"},     {"receipt_number", nullptr},
                {"quantity", "4.000000"}, {"cost", "120.00"},           {"received_at", "2024-01-02"},
                {"expiry_date", "2024-04-10"}, {"days_left", 26},       {"status", "AT_RISK"},
                {"branch_id", branchId},  {"branch_batch_stock_id", stock}};
}

// What a test's screen is given beyond the owner's source and controller.
struct ScreenSetup {
    // Unset and empty differ: unset leaves the screen its seven kinds, an empty set leaves it
    // none.
    std::optional<std::set<UserReport>> allowed;
    // False hands the screen no discount reader, which takes the lot-discount kind away even where
    // the allowed set names it.
    bool reader = true;
    // False still shows discounts but removes the controls that change them.
    bool editor = true;
    std::optional<UserReport> fixed;
    // Unset stands for the signed-in owner's branches; an empty list stands for a user account
    // without branches.
    std::optional<std::vector<OwnerBranch>> branches;
};

// The report screen over the fake service, signed in as the owner with the
// branches North and South.
class ReportScreenTest : public ReportFixture {
protected:
    void SetUp() override {
        // Comes first, because it signs in and fills north_, which the answers below are built
        // with.
        ReportFixture::SetUp();
        reports_.setReport("sales", answers::sales(north_));
        reports_.setReport("profitability", answers::profitability());
        reports_.setReport("stock-transfers", answers::transfers());
        reports_.setReport("receiving", answers::receiving("SUPPLIER", Json::array({answers::receivedProduct(kProductA, "Aspirin"),
                                                                                     answers::receivedProduct(kProductB, "Brufen")})));
        reports_.setReport("receiving/product", answers::receivingEntries("Brufen"));
        reports_.setReport("loyalty", answers::loyalty());
        Json expiry = answers::expiration();
        // Replaces the standard lots with one whose branch and stock id are known to the tests.
        expiry["lots"] = Json::array({expiryLot(north_, kStock)});
        reports_.setReport("expiration", expiry);
        reports_.addLot(north_, Json{{"branch_batch_stock_id", kStock}, {"product_name", "Calmol"},
                                     {"batch_number", "B-7"}, {"expiry_date", "2024-04-10"},
                                     {"box_selling_price", "45.0000"}, {"percent", "10"},
                                     {"history", Json::array({{{"user_name", "Amal"}}})}});
        // One supplier, so that a test can wait for the screen's supplier read to end.
        reports_.setSuppliers(Json::array({{{"id", kSupplier}, {"display_name", "Pharma Co"}}}));
    }
    // Takes the screen down before the fixture's members go, while the controller and client it
    // works with still exist.
    void TearDown() override { screen_.reset(); }

    // Shows a new screen and waits for what it starts with to end: the
    // supplier read and, with branches and a kind, the first load.
    void open(ScreenSetup setup = {}) {
        // The old screen goes before the shared controller is cleared, so it does not react to a
        // change meant for its successor.
        screen_.reset();
        // Each screen comes with a controller of its own: this one starts empty again.
        reportController_.clear();
        const CloudLotDiscounts lots(client_, *controller_->response());
        // Counted before the screen exists: the log keeps the reads of earlier screens, and a
        // second open() would otherwise take one of those for its own.
        const std::size_t supplierReads = count("/api/v1/inventory/suppliers");
        const bool loads = !setup.branches || !setup.branches->empty();
        screen_ = std::make_unique<ReportScreen>(ReportScreenInputs{
            .allowed = std::move(setup.allowed),
            .lotDiscountReader = setup.reader ? std::optional<CloudLotDiscounts>(lots) : std::nullopt,
            .lotDiscountEditor = setup.editor ? std::optional<CloudLotDiscounts>(lots) : std::nullopt,
            .fixedReport = setup.fixed,
            .controller = reportController_,
            .source = source(),
            .branches = setup.branches.value_or(controller_->branches()),
            .pickDates = [this](QWidget*, std::optional<DayRange> range) -> QCoro::Task<std::optional<DayRange>> {
                pickedFrom_ = range;
                co_return pickedRange_;
            },
        });
        screen_->resize(1280, 900);
        screen_->show();
        // A logged request has only been sent, so the wait also asks for a filled supplier list.
        // That is why SetUp provides a supplier: with an empty list this wait could not succeed.
        ASSERT_TRUE(waitUntil([&] { return count("/api/v1/inventory/suppliers") > supplierReads && !screen_->suppliers().empty(); }));
        // With no branches or no kinds the screen loads nothing by itself, and waiting for an
        // applied filter would run into the timeout.
        if (loads && !screen_->shownReports().empty()) {
            ASSERT_TRUE(waitUntil([&] { return screen_->applied().has_value() && !reportController_.loading(); }));
        }
        drain();
    }
    // Runs a step of the screen to its end.
    void run(QCoro::Task<void> task) {
        // The task began when the caller created it; this turns the event loop until it is done. A
        // failed assertion here leaves this helper, not the calling test.
        ASSERT_TRUE(waitUntil([&] { return task.isReady(); }));
        drain();
    }
    // Lets the screen's replaced views go, as the app's own loop does.
    static void drain() {
        QApplication::processEvents();
        // processEvents() does not carry out deferred deletions, so they are sent explicitly.
        // Without this, findChild would still find the view of the previous kind, and checks that
        // it is gone would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Runs a step that opens a dialog, answering the dialog with `answer`.
    void runWith(QCoro::Task<void> task, const std::function<void()>& answer) {
        // The step is already suspended on its dialog once a modal widget is active. The answer
        // must close that dialog, or the run that follows waits in vain.
        ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        answer();
        run(std::move(task));
    }
    // Presses a control whose press reads `path` and waits until that read has ended.
    void pressReading(const QString& key, const std::string& path) {
        // Taken before the click, so that earlier reads of the same path don't satisfy the wait
        // below.
        const std::size_t before = count(path);
        auto* button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        // click() works on a hidden button and does nothing on a disabled one, so both are ruled
        // out first to keep the press one a user could make.
        ASSERT_TRUE(button->isVisibleTo(screen_.get()) && button->isEnabled()) << key.toStdString();
        button->click();
        // The click starts a step whose task the test does not hold, so its end is seen from
        // outside: one more request, and a controller no longer loading.
        ASSERT_TRUE(waitUntil([&] { return count(path) > before && !reportController_.loading(); })) << key.toStdString();
        drain();
    }
    std::size_t count(const std::string& path) const {
        std::size_t sent = 0;
        for (const RecordedRequest& request : cloud_.requests()) sent += request.path() == path ? 1 : 0;
        return sent;
    }
    template <typename T = QWidget>
    T* find(const QString& key) const {
        return screen_->findChild<T*>(key);
    }
    // False both for a missing widget and for one hidden itself or through a parent inside the
    // screen.
    bool shown(const QString& key) const {
        QWidget* widget = find(key);
        return widget != nullptr && widget->isVisibleTo(screen_.get());
    }
    // Picks the option of the choice dialog open now.
    static void choose(const QString& optionKey) {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* option = dialog->findChild<QAbstractButton*>(optionKey);
        ASSERT_NE(option, nullptr) << optionKey.toStdString();
        option->click();
    }
    // Taps a branch's row in the open dialog. With `done` the choice is also submitted, as the
    // many-branch dialog needs; the one-branch dialog is answered by the tap alone.
    static void pickBranch(const OwnerBranch& branch, bool done) {
        auto* dialog = qobject_cast<BranchDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->tap(dialog->shownRow(QStringLiteral("report-branch-") + QString::fromStdString(branch.code())));
        if (done) dialog->submitButton()->click();
    }
    QString label(const QString& key) const { return find<FilterButton>(key)->label(); }
    // The queries sent to a report resource, in order.
    std::vector<std::string> queries(const std::string& resource) const {
        std::vector<std::string> sent;
        for (const RecordedRequest& request : cloud_.requests()) {
            // The whole path is compared, so "receiving" leaves out reads of "receiving/product".
            // What is kept is the text after the question mark, such as
            // "from=2024-03-01&to=2024-03-15".
            if (request.path() == "/api/v1/reports/" + resource) sent.push_back(request.target.substr(request.target.find('?') + 1));
        }
        return sent;
    }
    int reportReads() const {
        int reads = 0;
        for (const RecordedRequest& request : cloud_.requests()) {
            const std::string path = request.path();
            // The business date lives under the same prefix but is no report, so it is not
            // counted. Lot discounts are read from an inventory path and don't count either.
            if (path.starts_with("/api/v1/reports/") && path != "/api/v1/reports/today") ++reads;
        }
        return reads;
    }
    std::vector<std::string> kindKeys() const {
        std::vector<std::string> keys;
        for (auto* button : find(QStringLiteral("report-kind"))->findChildren<ToggleButton*>()) {
            keys.push_back(button->objectName().toStdString());
        }
        return keys;
    }

    // Its owner counts as current throughout. Declared before screen_, so it is destroyed after
    // the screen that uses it.
    ReportController reportController_{[] { return true; }};
    std::unique_ptr<ReportScreen> screen_;
    std::optional<DayRange> pickedRange_;
    // The range the picker was last asked to start from, unset when the screen had none to offer.
    std::optional<DayRange> pickedFrom_;
};

TEST_F(ReportScreenTest, OpensOnTheFirstKindAndLoadsItOnceAfterTheFirstFrame) {
    open();
    EXPECT_EQ(kindKeys(), (std::vector<std::string>{"report-kind-sales", "report-kind-profitability",
                                                    "report-kind-transfers", "report-kind-receiving",
                                                    "report-kind-expiration", "report-kind-lotDiscounts",
                                                    "report-kind-loyalty"}));
    EXPECT_EQ(screen_->kind(), UserReport::sales);
    EXPECT_EQ(reportReads(), 1);
    ASSERT_EQ(queries("sales").size(), 1u);
    // Both branches travel in one parameter, joined by a comma, because the screen starts with
    // them all selected.
    EXPECT_NE(queries("sales").front().find("branch_ids=" + north_ + "," + south_), std::string::npos)
        << queries("sales").front();
    // The period counts from the pharmacy's business date, 15 March 2024.
    EXPECT_NE(queries("sales").front().find("from=2024-03-01&to=2024-03-15"), std::string::npos) << queries("sales").front();
    EXPECT_NE(screen_->findChild<SalesReportView*>(), nullptr);
    EXPECT_EQ(label(QStringLiteral("report-branches")), QStringLiteral("2 branches"));
    EXPECT_EQ(label(QStringLiteral("report-period")), QStringLiteral("This month"));
    EXPECT_FALSE(shown(QStringLiteral("report-category")));
    EXPECT_FALSE(shown(QStringLiteral("report-supplier")));
    EXPECT_FALSE(shown(QStringLiteral("report-failure")));
    EXPECT_FALSE(shown(QStringLiteral("report-no-branches")));

    // The kind buttons and Apply read again; the kind's button is the selected one.
    pressReading(QStringLiteral("report-kind-loyalty"), "/api/v1/reports/loyalty");
    EXPECT_TRUE(find<ToggleButton>(QStringLiteral("report-kind-loyalty"))->selected());
    EXPECT_FALSE(find<ToggleButton>(QStringLiteral("report-kind-sales"))->selected());
    EXPECT_NE(screen_->findChild<LoyaltyReportView*>(), nullptr);
    // Holds because pressReading() has drained the deferred deletions by now.
    EXPECT_EQ(screen_->findChild<SalesReportView*>(), nullptr);
    pressReading(QStringLiteral("report-apply"), "/api/v1/reports/loyalty");
    EXPECT_EQ(queries("loyalty").size(), 2u);
}

TEST_F(ReportScreenTest, AScreenGoneWhileItsBusinessDateIsReadLeavesNoCallWaiting) {
    open();
    reports_.answerNext("/api/v1/reports/today",
                        FakeAnswer::json(200, R"({"today":"2024-03-15"})").delivered(FakeAnswer::Delivery::held));
    // Dropping the task does not stop the step: it goes on waiting for the held business date
    // while the screen is destroyed.
    static_cast<void>(screen_->apply());
    ASSERT_TRUE(waitUntil([&] { return cloud_.holding(); }));
    // The read still waits when the client goes after the test: it ends then, and nothing of it is left.
    screen_.reset();
}

TEST_F(ReportScreenTest, WithoutBranchesNothingLoadsAndAKindOnlyClears) {
    open({.branches = std::vector<OwnerBranch>{}});
    EXPECT_TRUE(shown(QStringLiteral("report-no-branches")));
    EXPECT_EQ(find<NoticeBanner>(QStringLiteral("report-no-branches"))->detail()->text(),
              QStringLiteral("This user account has no branches to report on."));
    EXPECT_FALSE(find(QStringLiteral("report-branches"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("report-apply"))->isEnabled());
    // The kind still changes without branches, but neither this nor Apply sends a request, not
    // even for the business date.
    run(screen_->selectKind(UserReport::loyalty));
    run(screen_->apply());
    EXPECT_EQ(screen_->kind(), UserReport::loyalty);
    EXPECT_EQ(reportReads(), 0);
    EXPECT_EQ(count("/api/v1/reports/today"), 0u);
    EXPECT_FALSE(screen_->applied().has_value());
}

TEST_F(ReportScreenTest, WithNoKindAllowedThereAreNoButtonsAndApplyLoadsSales) {
    open({.allowed = std::set<UserReport>{}});
    EXPECT_TRUE(kindKeys().empty());
    EXPECT_EQ(reportReads(), 0);
    EXPECT_EQ(screen_->kind(), UserReport::sales);
    // With no buttons the kind stays at its starting value, sales, and an explicit Apply still
    // loads it.
    run(screen_->apply());
    EXPECT_EQ(queries("sales").size(), 1u);
}

TEST_F(ReportScreenTest, TheLotDiscountKindNeedsAReaderAndTheAllowedSetLimitsTheRest) {
    // Lot discounts are allowed here but have no reader, so that button is missing while the other
    // two stay.
    open({.allowed = std::set<UserReport>{UserReport::expiration, UserReport::lotDiscounts, UserReport::sales},
          .reader = false});
    EXPECT_EQ(kindKeys(), (std::vector<std::string>{"report-kind-sales", "report-kind-expiration"}));
}

TEST_F(ReportScreenTest, TheFixedExpirationReportOfOneBranchHasNoPeriod) {
    open({.fixed = UserReport::expiration, .branches = std::vector<OwnerBranch>{controller_->branches().front()}});
    EXPECT_EQ(kindKeys(), std::vector<std::string>{"report-kind-expiration"});
    EXPECT_FALSE(shown(QStringLiteral("report-period")));
    EXPECT_TRUE(shown(QStringLiteral("report-category")));
    EXPECT_EQ(label(QStringLiteral("report-category")), QStringLiteral("Category"));
    ASSERT_EQ(queries("expiration").size(), 1u);
    // The missing period button is matched by the request, which carries no dates.
    EXPECT_EQ(queries("expiration").front().find("from="), std::string::npos) << queries("expiration").front();
    EXPECT_NE(screen_->findChild<ExpirationReportView*>(), nullptr);
    const QString name = QString::fromStdString(controller_->branches().front().name());
    QStringList texts;
    for (auto* text : screen_->findChildren<TextView*>()) texts << text->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Expiration report")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Lots of ") + name + QStringLiteral(" by how soon they expire.")))
        << texts.join(u'|').toStdString();
}

TEST_F(ReportScreenTest, TheCategoryStaysForLoyaltyAndGoesForSalesAndTransfers) {
    open();
    run(screen_->selectKind(UserReport::profitability));
    ASSERT_TRUE(shown(QStringLiteral("report-category")));
    // A category chosen with false belongs to the toolbar: it changes the label now and reaches
    // the query with the next Apply.
    runWith(screen_->chooseCategory(false), [] { choose(QStringLiteral("report-category-VITAMIN")); });
    EXPECT_EQ(label(QStringLiteral("report-category")), QStringLiteral("Vitamins"));
    EXPECT_EQ(queries("profitability").size(), 1u) << "a toolbar category waits for Apply";
    run(screen_->apply());
    EXPECT_NE(queries("profitability").back().find("category=VITAMIN"), std::string::npos);

    run(screen_->selectKind(UserReport::loyalty));
    EXPECT_NE(queries("loyalty").back().find("category=VITAMIN"), std::string::npos) << queries("loyalty").back();
    for (const UserReport dropping : {UserReport::sales, UserReport::transfers}) {
        // Goes back to a kind that keeps the category, so that each round starts with one set and
        // shows which kind drops it.
        run(screen_->selectKind(UserReport::loyalty));
        EXPECT_TRUE(screen_->category().has_value());
        run(screen_->selectKind(dropping));
        EXPECT_FALSE(screen_->category().has_value()) << ReportScreen::kindKey(dropping).toStdString();
        // The kind has just dropped the category, so it is chosen again for the next round. The
        // step is called directly because the button is hidden for this kind.
        runWith(screen_->chooseCategory(false), [] { choose(QStringLiteral("report-category-VITAMIN")); });
    }
    // "All" removes the choice, and the next loyalty query has no category parameter at all.
    runWith(screen_->chooseCategory(false), [] { choose(QStringLiteral("report-category-all")); });
    run(screen_->selectKind(UserReport::loyalty));
    EXPECT_EQ(queries("loyalty").back().find("category="), std::string::npos) << queries("loyalty").back();
}

TEST_F(ReportScreenTest, ASupplierStaysChosenWhenTheSourceTurnsToTransfers) {
    open();
    run(screen_->selectKind(UserReport::receiving));
    EXPECT_EQ(label(QStringLiteral("report-supplier")), QStringLiteral("All suppliers"));
    runWith(screen_->chooseSupplier(), [] {
        QAbstractButton* pharma = nullptr;
        // The supplier's option is found by the name it shows rather than by an object name.
        for (auto* button : QApplication::activeModalWidget()->findChildren<QAbstractButton*>()) {
            if (button->text() == QStringLiteral("Pharma Co")) pharma = button;
        }
        ASSERT_NE(pharma, nullptr);
        pharma->click();
    });
    EXPECT_EQ(label(QStringLiteral("report-supplier")), QStringLiteral("Pharma Co"));
    EXPECT_EQ(queries("receiving").size(), 1u) << "a supplier choice waits for Apply";

    // The source's tab applies at once; the supplier button hides but the choice stays.
    reports_.setReport("receiving", answers::receiving("TRANSFER"));
    pressReading(QStringLiteral("receiving-tab-TRANSFER"), "/api/v1/reports/receiving");
    EXPECT_EQ(screen_->receivingSource(), ReceivingSource::transfer);
    EXPECT_FALSE(shown(QStringLiteral("report-supplier")));
    EXPECT_EQ(screen_->supplierId(), kSupplier);
    EXPECT_NE(queries("receiving").back().find(std::string("supplier_id=") + kSupplier), std::string::npos)
        << queries("receiving").back();
    EXPECT_TRUE(find<ToggleButton>(QStringLiteral("receiving-tab-TRANSFER"))->selected());
    EXPECT_FALSE(find<ToggleButton>(QStringLiteral("receiving-tab-SUPPLIER"))->selected());

    // The supplier button is hidden for transfers, so the step is called directly to clear the
    // choice that was kept.
    runWith(screen_->chooseSupplier(), [] { choose(QStringLiteral("report-supplier-all")); });
    EXPECT_FALSE(screen_->supplierId().has_value());
}

TEST_F(ReportScreenTest, TheOneBranchChoiceIsKeptApartFromTheManyBranchChoice) {
    open();
    run(screen_->selectKind(UserReport::transfers));
    // A one-branch kind starts with the first branch, whatever the many-branch kinds have
    // selected.
    EXPECT_EQ(screen_->selection(), std::vector<std::string>{north_});
    EXPECT_EQ(label(QStringLiteral("report-branches")), QString::fromStdString(controller_->branches().front().name()));
    EXPECT_NE(queries("stock-transfers").back().find("branch_id=" + north_), std::string::npos);

    runWith(screen_->chooseBranches(), [this] {
        EXPECT_EQ(qobject_cast<BranchDialog*>(QApplication::activeModalWidget())->selectAll(), nullptr)
            << "a one-branch kind picks one";
        // Tapping a row ends the one-branch dialog, so nothing is submitted.
        pickBranch(controller_->branches().back(), false);
    });
    EXPECT_EQ(screen_->selection(), std::vector<std::string>{south_});
    EXPECT_EQ(queries("stock-transfers").size(), 1u) << "a branch choice waits for Apply";

    run(screen_->selectKind(UserReport::sales));
    // Sales still has both branches although South was just picked for transfers; receiving,
    // another one-branch kind, then takes South over.
    EXPECT_EQ(screen_->selection(), (std::vector<std::string>{north_, south_}));
    run(screen_->selectKind(UserReport::receiving));
    EXPECT_EQ(screen_->selection(), std::vector<std::string>{south_});
}

TEST_F(ReportScreenTest, DatesCancelledKeepThePeriodAndARangeShowsItsDays) {
    open();
    runWith(screen_->choosePeriod(), [] { choose(QStringLiteral("report-period-thisWeek")); });
    EXPECT_EQ(screen_->period(), ReportPeriod::thisWeek);
    EXPECT_EQ(label(QStringLiteral("report-period")), QStringLiteral("This week"));
    EXPECT_EQ(queries("sales").size(), 1u) << "a period waits for Apply";

    // pickedRange_ is still unset, so the picker answers as if cancelled and the period stays at
    // this week.
    runWith(screen_->choosePeriod(), [] { choose(QStringLiteral("report-period-dates")); });
    EXPECT_EQ(screen_->period(), ReportPeriod::thisWeek) << "a cancelled picker changes nothing";
    EXPECT_FALSE(pickedFrom_.has_value());

    const DayRange march{local_days{2024y / March / 2}, local_days{2024y / March / 9}};
    pickedRange_ = march;
    runWith(screen_->choosePeriod(), [] { choose(QStringLiteral("report-period-dates")); });
    EXPECT_EQ(screen_->period(), ReportPeriod::dates);
    EXPECT_EQ(label(QStringLiteral("report-period")), QStringLiteral("2 Mar 2024 – 9 Mar 2024"));
    run(screen_->apply());
    EXPECT_NE(queries("sales").back().find("from=2024-03-02&to=2024-03-09"), std::string::npos);

    // The picker starts from the range chosen before; another period leaves the range unused.
    runWith(screen_->choosePeriod(), [] { choose(QStringLiteral("report-period-dates")); });
    ASSERT_TRUE(pickedFrom_.has_value());
    EXPECT_EQ(pickedFrom_->start, march.start);
    runWith(screen_->choosePeriod(), [] { choose(QStringLiteral("report-period-today")); });
    EXPECT_EQ(label(QStringLiteral("report-period")), QStringLiteral("Today"));
    // The range survives the change to another period, so the picker can offer it again later.
    EXPECT_TRUE(screen_->range().has_value());
}

TEST_F(ReportScreenTest, TheReceivingCategoryLoadsAtOnce) {
    open();
    run(screen_->selectKind(UserReport::receiving));
    auto* controls = find(QStringLiteral("receiving-controls"));
    ASSERT_NE(controls, nullptr);
    // The search starts at the receiving controls because the toolbar has a category button with
    // the same object name, and that one waits for Apply.
    auto* category = controls->findChild<FilterButton*>(QStringLiteral("report-category"));
    ASSERT_NE(category, nullptr);
    const std::size_t before = queries("receiving").size();
    category->click();
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    choose(QStringLiteral("report-category-SKINCARE"));
    // Exactly one more read shows that the choice loaded at once, without Apply.
    ASSERT_TRUE(waitUntil([&] { return queries("receiving").size() == before + 1 && !reportController_.loading(); }));
    EXPECT_NE(queries("receiving").back().find("category=SKINCARE"), std::string::npos);
}

TEST_F(ReportScreenTest, AProductOpenedLaterWinsOverTheLateEntriesOfTheFirst) {
    open();
    run(screen_->selectKind(UserReport::receiving));
    // The held answer serves just the next read of this path. The first product's request takes it
    // and waits; the second gets the standing answer for Brufen.
    reports_.answerNext("/api/v1/reports/receiving/product",
                        FakeAnswer::json(200, answers::receivingEntries("Aspirin").dump()).delivered(FakeAnswer::Delivery::held));
    const ReceivingReport* report = reportController_.reportAs<ReceivingReport>();
    ASSERT_NE(report, nullptr);
    QCoro::Task<void> first = screen_->openProduct(report->products().at(0));
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    EXPECT_TRUE(screen_->entriesLoading());
    QCoro::Task<void> second = screen_->openProduct(report->products().at(1));
    ASSERT_TRUE(waitUntil([this] { return screen_->entries().has_value(); }));
    EXPECT_EQ(screen_->entries()->productName(), "Brufen");
    // The first product's entries arrive after the second's are shown. They must neither replace
    // them nor leave the loading mark set.
    cloud_.releaseHeld();
    run(std::move(first));
    run(std::move(second));
    EXPECT_EQ(screen_->openedProduct()->productId(), kProductB);
    EXPECT_EQ(screen_->entries()->productName(), "Brufen") << "A's late answer is dropped";
    EXPECT_FALSE(screen_->entriesLoading());

    // A failed read closes the product; back closes it too.
    reports_.answerNext("/api/v1/reports/receiving/product", FakeAnswer::problem(500, "BOOM", "no"));
    run(screen_->openProduct(report->products().at(0)));
    EXPECT_FALSE(screen_->openedProduct().has_value());
    EXPECT_FALSE(screen_->entriesLoading());
    run(screen_->openProduct(report->products().at(1)));
    EXPECT_TRUE(screen_->openedProduct().has_value());
    screen_->back();
    EXPECT_FALSE(screen_->openedProduct().has_value());
    EXPECT_FALSE(screen_->entries().has_value());
}

TEST_F(ReportScreenTest, TheLotDiscountReportAsksForTheOneBranchAloneAndEditsOnlyWithAnEditor) {
    for (const bool editor : {true, false}) {
        SCOPED_TRACE(editor ? "editor" : "no editor");
        open({.editor = editor});
        run(screen_->selectKind(UserReport::profitability));
        // A category is set beforehand so that the exact target below proves it is left out of the
        // lot-discount request.
        runWith(screen_->chooseCategory(false), [] { choose(QStringLiteral("report-category-MEDICINE")); });
        run(screen_->selectKind(UserReport::lotDiscounts));
        // Compared in full: the branch is part of the path, and no category or dates follow.
        EXPECT_EQ(cloud_.requests().back().target, "/api/v1/inventory/branches/" + north_ + "/lot-discounts?discounted=1");
        EXPECT_FALSE(shown(QStringLiteral("report-period")));
        EXPECT_FALSE(shown(QStringLiteral("report-category")));
        ASSERT_NE(screen_->findChild<DiscountedLotsView*>(), nullptr);
        EXPECT_TRUE(shown(QStringLiteral("discounted-lot-") + QLatin1String(kStock)));
        EXPECT_EQ(shown(QStringLiteral("discounted-lot-edit-") + QLatin1String(kStock)), editor);
        QStringList texts;
        for (auto* text : screen_->findChildren<TextView*>()) texts << text->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("1 lot · what sells now"))) << texts.join(u'|').toStdString();

        run(screen_->selectKind(UserReport::expiration));
        ASSERT_NE(screen_->findChild<ExpirationReportView*>(), nullptr);
        const TvRowsTable* lots = screen_->findChild<ExpirationReportView*>()->findChild<ReportTable*>()->table();
        ASSERT_NE(lots, nullptr);
        // The table paints its cells rather than holding a widget for each, so the edit mark is
        // looked up as a named part. It must be there just when the screen has an editor.
        EXPECT_EQ(partRectIn(*lots, QStringLiteral("expiry-discount-l1")).has_value(), editor);
    }
}

TEST_F(ReportScreenTest, TheExpirationViewShowsItsBranchColumnOnlyForSeveralBranches) {
    open();
    const auto branchColumn = [this] {
        for (auto* text : screen_->findChild<ExpirationReportView*>()->findChildren<TextView*>()) {
            if (text->text() == QStringLiteral("Branch") && text->isVisibleTo(screen_.get())) return true;
        }
        return false;
    };
    run(screen_->selectKind(UserReport::expiration));
    EXPECT_TRUE(branchColumn());
    // Both branches are selected at first, so tapping South takes it out and leaves North.
    runWith(screen_->chooseBranches(), [this] { pickBranch(controller_->branches().back(), true); });
    run(screen_->apply());
    // The column follows the filter that was applied, so Apply has to run before it goes.
    EXPECT_EQ(screen_->applied()->branchIds(), std::vector<std::string>{north_});
    EXPECT_FALSE(branchColumn());
}

TEST_F(ReportScreenTest, FailuresShowTheirWordsAndAKindClearsThem) {
    open();
    struct Case {
        FakeAnswer answer;
        QString words;
    };
    // A refusal has words of its own. A server error and a well-formed answer that is no report
    // read the same to the user.
    const std::vector<Case> cases = {
        {FakeAnswer::problem(403, "FORBIDDEN", "no"), QStringLiteral("You can't open reports for this branch.")},
        {FakeAnswer::problem(500, "BOOM", "no"), QStringLiteral("The report could not be loaded.")},
        {FakeAnswer::json(200, "{}"), QStringLiteral("The report could not be loaded.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.toStdString());
        reports_.answerNext("/api/v1/reports/sales", c.answer);
        run(screen_->apply());
        EXPECT_TRUE(shown(QStringLiteral("report-failure")));
        EXPECT_EQ(find<NoticeBanner>(QStringLiteral("report-failure"))->detail()->text(), c.words);
        EXPECT_EQ(screen_->findChild<SalesReportView*>(), nullptr);
        // The good answer is held so that the screen can be looked at in the middle of loading.
        reports_.answerNext("/api/v1/reports/sales",
                            FakeAnswer::json(200, answers::sales(north_).dump()).delivered(FakeAnswer::Delivery::held));
        QCoro::Task<void> clearing = screen_->selectKind(UserReport::sales);
        // Checked without turning the event loop: the failure goes as soon as the kind is
        // selected, before its report arrives.
        EXPECT_FALSE(shown(QStringLiteral("report-failure"))) << "a kind button clears the failure";
        ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
        EXPECT_TRUE(shown(QStringLiteral("report-busy")));
        EXPECT_FALSE(find(QStringLiteral("report-kind-sales"))->isEnabled());
        EXPECT_FALSE(find(QStringLiteral("report-apply"))->isEnabled());
        EXPECT_TRUE(find(QStringLiteral("report-period"))->isEnabled()) << "the filters stay usable";
        cloud_.releaseHeld();
        run(std::move(clearing));
        // The released answer puts a loaded report back, so the next case again starts from one
        // that its failure must remove.
        EXPECT_NE(screen_->findChild<SalesReportView*>(), nullptr);
    }
}

TEST_F(ReportScreenTest, ADiscountChangedFromTheExpirationReportAppliesAgain) {
    open();
    run(screen_->selectKind(UserReport::expiration));
    const std::size_t before = queries("expiration").size();
    ASSERT_TRUE(clickPart(*screen_->findChild<ExpirationReportView*>()->findChild<ReportTable*>()->table(),
                          QStringLiteral("expiry-discount-l1")));
    QLineEdit* field = nullptr;
    // The dialog and its field may come up some turns after the click, so both are looked for
    // again on each try.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* dialog = QApplication::activeModalWidget();
        field = dialog != nullptr ? dialog->findChild<QLineEdit*>(QStringLiteral("lot-discount-percent")) : nullptr;
        return field != nullptr;
    }));
    // Selects the present text so that the typed 15 replaces it instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("15"));
    auto* save = QApplication::activeModalWidget()->findChild<QAbstractButton*>(QStringLiteral("lot-discount-save"));
    ASSERT_NE(save, nullptr);
    save->click();
    // Nobody presses Apply here: saving the discount must read the expiration report again, and
    // just once.
    ASSERT_TRUE(waitUntil([&] { return queries("expiration").size() == before + 1 && !reportController_.loading(); }));
    EXPECT_EQ(reports_.discountChanges(), 1);
    EXPECT_EQ(reports_.lot(kStock)->at("percent"), "15");
}

TEST_F(ReportScreenTest, TheDatePickerOffersNoDayAfterTheDevicesDate) {
    const QDate today(2024, 3, 10);
    // The day passed in plays the device's date, so 10 March caps the calendar and cuts the range
    // of 1 to 20 March down to 1 to 10 March.
    ReportDatesDialog dialog(DayRange{local_days{2024y / March / 1}, local_days{2024y / March / 20}}, today);
    EXPECT_EQ(dialog.calendar()->maximumDate(), today);
    EXPECT_EQ(dialog.calendar()->minimumDate(), QDate(2020, 1, 1));
    ASSERT_TRUE(dialog.chosen().has_value());
    EXPECT_EQ(dialog.chosen()->end, (local_days{2024y / March / 10})) << "a range past today is cut to today";
    // With a complete range shown, a pick starts a new one. It has a single end so far, so nothing
    // is chosen and the dialog can't be submitted.
    dialog.pick(QDate(2024, 3, 8));
    EXPECT_FALSE(dialog.chosen().has_value());
    EXPECT_FALSE(dialog.submitButton()->isEnabled());
    // Lies one day past the limit and is ignored, so the pick of 8 March still waits for its other
    // end.
    dialog.pick(QDate(2024, 3, 11));
    EXPECT_FALSE(dialog.chosen().has_value()) << "a day after today is no choice";
    // Earlier than the first pick, so the two ends change places and the range runs from 4 to 8
    // March.
    dialog.pick(QDate(2024, 3, 4));
    ASSERT_TRUE(dialog.chosen().has_value());
    EXPECT_EQ(dialog.chosen()->start, (local_days{2024y / March / 4}));
    EXPECT_EQ(dialog.chosen()->end, (local_days{2024y / March / 8}));
    EXPECT_TRUE(dialog.submitButton()->isEnabled());
}

TEST_F(ReportScreenTest, Images) {
    const auto save = [this](const QString& name) {
        // Two languages, light and dark, at two widths give eight images for each name.
        inEveryLook([&](bool, bool) {
            for (const auto& [width, form] : {std::pair{480, "narrow"}, std::pair{1280, "wide"}}) {
                SCOPED_TRACE(form);
                // The height is fixed at 1100 px for both widths, unlike saveNarrowAndWide, which
                // asks the view how tall it needs to be.
                EXPECT_TRUE(resizeForImage(*screen_, QSize(width, 1100)));
                expectButtonLabelsFit(*screen_);
                EXPECT_TRUE(saveScreenImage(screen_.get(), name, QString::fromLatin1(form)));
            }
        });
    };
    open();
    // Goes through the kinds on one screen, so each image shows a view that replaced another.
    for (const UserReport kind : screen_->shownReports()) {
        run(screen_->selectKind(kind));
        EXPECT_TRUE(shown(QStringLiteral("report-loaded")));
        save(QStringLiteral("human-reports-") + ReportScreen::kindKey(kind));
    }
    open({.branches = std::vector<OwnerBranch>{}});
    save(QStringLiteral("human-reports-no-branches"));
    open({.fixed = UserReport::expiration, .branches = std::vector<OwnerBranch>{controller_->branches().front()}});
    save(QStringLiteral("human-reports-fixed-expiration"));

    inEveryLook([](bool, bool) {
        // Built anew inside the step, so the dialog takes its texts and colours from the look just
        // applied. The range ends before the given day and is shown uncut.
        ReportDatesDialog dialog(DayRange{local_days{2024y / March / 4}, local_days{2024y / March / 8}}, QDate(2024, 3, 10));
        dialog.show();
        QApplication::processEvents();
        expectButtonLabelsFit(dialog);
        EXPECT_TRUE(saveScreenImage(&dialog, QStringLiteral("report-dates-dialog")));
    });
}

}  // namespace
}  // namespace tovera::test
