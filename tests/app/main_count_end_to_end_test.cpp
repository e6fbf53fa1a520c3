#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include "app/app_window_fixture.h"
#include "features/main/count_lines_list.h"
#include "features/main/main_auth_controller.h"
#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/new_id.h"
#include "protocol/counts/count_requests.h"
#include "protocol/sync/operation_envelope.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/fake_branch_service.h"
#include "support/fake_count_service.h"
#include "support/fake_full_sync_service.h"
#include "support/fake_main_login.h"
#include "support/list_rows.h"
#include "support/new_branch_checkpoint.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "support/sample_ids.h"
#include "support/window_driver.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

using Catalogue = NewBranchCatalogue;

// The whole app in its real window against the fake cloud: a new branch's
// Main enters its starting stock, counts, finishes its first Count and, once
// the owner approved it, applies the decision at the next synchronization.
class MainCountEndToEndTest : public AppWindowTest {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        for (const char* list : {kCommands, "/api/v1/sync/source-effects/", "/api/v1/sync/retail-directives"}) {
            branch_.requiredWork(list, {});
        }
        login_.requireBootstrap();
        keepBranchDay();
        fullSync_.checkpointContent([this](CheckpointPages& pages) {
            NewBranchCatalogue catalogue{.boxedProducts = true};
            if (application_) {
                catalogue.more = confirmedInitialCountRows(scope_, day_, countId_, decision_, *application_);
                // The service's rows carry the count's lines and the kind of the opening the count kept.
                catalogue.more.at("inventory.stock_counts").at(0)["lines"] = counts_.count(countId_)->at("lines");
                catalogue.more.at("inventory.business_day_openings").at(0)["opening_kind"] = "INITIAL";
            }
            const std::string runId = pages.manifest().at("run_id");
            pages = newBranchCheckpoint(scope_, pages, branch_.revision(), catalogue);
            // The service holds every command the Main drained before the capture.
            if (const std::optional<FullSyncRun> run = fullSync_.run(runId); run && run->pauseSequence()) {
                const std::string through = std::to_string(std::max(run->pauseSequence()->value(), branch_.appliedThrough()));
                pages.manifestKey("server_sequence", through).manifestKey("incorporated_through_sequence", through);
            }
        });
    }

    // The branch's day before its first count: the service locks it when the count starts and says so on the
    // branch feed.
    void keepBranchDay() {
        const Json control{{"id", day_.controlId},
                           {"pharmacy_id", scope_.pharmacyId()},
                           {"branch_id", scope_.branchId()},
                           {"state", "CLOSED_PENDING_NEXT_DAY"},
                           {"current_business_date", day_.businessDate},
                           {"active_stock_count_id", nullptr},
                           {"business_day_opening_id", nullptr},
                           {"opened_at", nullptr},
                           {"row_version", "4"},
                           {"count_workflow_version", 2}};
        fullSync_.keepBranchDay(control, [this](const Json& locked) {
            dayLocked_ = branch_.appendChange({{"entity_type", "BRANCH_DAY_CONTROL"},
                                               {"entity_id", day_.controlId},
                                               {"schema_version", "1"},
                                               {"payload", locked}},
                                              locked.at("active_stock_count_id").get<std::string>());
            branch_.hint("SYNC_CHANGES");
        });
    }

    // The owner approves the sealed count as counted; the service hands the Main its command, echoes
    // the Main's application and, from the next checkpoint on, shows the count confirmed and the day open.
    void approveAsCounted() {
        Json command = counts_.approve(countId_, counts_.decisionAsCounted(countId_));
        // The service gives the Main a day to apply it, by the computer's clock that this Main runs on.
        command["expires_at"] = QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate).toStdString();
        decision_ = command.at("payload");
        branch_.requiredWork(kCommands, {command});
        branch_.echoWith([this, command](const OperationEnvelope& envelope) {
            if (envelope.operation().operationType() != "MAIN_COMMAND_APPLICATION") return std::vector<Json>{};
            application_ = envelope;
            // Incorporating it, the service opens the day again with the opening the count kept.
            fullSync_.branchDayChanged(confirmedInitialCountRows(scope_, day_, countId_, decision_, envelope)
                                           .at("inventory.branch_day_controls")
                                           .at(0));
            Json acknowledged = command;
            acknowledged["state"] = "ACKNOWLEDGED";
            branch_.requiredWork(kCommands, {acknowledged});
            return initialCountApplicationEchoes(scope_, countId_, decision_, envelope);
        });
    }

    void settles() {
        ASSERT_TRUE(waitUntil([this] { return !main().busy(); })) << "the Main stays busy";
        QApplication::processEvents();
    }
    MainAuthController& main() const { return app_->mainController(); }
    std::string failureText() const {
        if (!main().failure()) return "none";
        try {
            std::rethrow_exception(main().failure());
        } catch (const std::exception& failure) {
            return failureSummary(main().failure()) + ": " + failure.what();
        }
    }
    const MainRuntimeSnapshot& snapshot() const { return *main().snapshot(); }
    // A control inside the block of the count line of this stock, shown once the line is chosen.
    template <typename T = QWidget>
    T* inLine(const std::string& stockId, const QString& key) const {
        auto* quantity = visible(QStringLiteral("count-quantity-") + QString::fromStdString(stockId));
        for (QWidget* block = quantity; block != nullptr; block = block->parentWidget()) {
            for (T* found : block->findChildren<T*>(key)) {
                if (found->isVisible()) return found;
            }
        }
        return nullptr;
    }

    // Picks the file in the file dialog the page opens, as a person does.
    void chooseInFileDialog(const QString& file) {
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* found = qobject_cast<QFileDialog*>(top); found && found->isVisible()) dialog = found;
            }
            return dialog != nullptr;
        })) << "no file dialog opened";
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(file);
        QTest::keyClick(name, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); })) << "the file dialog stays open";
    }

    // The Main signs in, finishes its first setup and starts the branch's first Count from the count page.
    void beginFirstCount() {
        startApp();
        app_->router().go(QStringLiteral("/main"));
        ASSERT_NO_FATAL_FAILURE(submitMainSignIn());
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-full-sync")) && !main().busy(); }));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("main-bootstrap")));
        ASSERT_TRUE(waitUntil([this] { return !main().busy() && main().snapshot() && snapshot().bootstrapReady; }))
            << "the checkpoint was not installed";

        // The first Count starts from the count page.
        app_->router().go(QStringLiteral("/main/count"));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("count-start-INITIAL")));
        ASSERT_TRUE(waitUntil([this] {
            return shown(QStringLiteral("starting-stock-product")) && !main().busy() && main().startingStockCatalogue();
        })) << "the starting stock panel did not open with its products";
        ASSERT_TRUE(snapshot().count);
        countId_ = snapshot().count->id();
        ASSERT_TRUE(dayLocked_.has_value()) << "starting the count did not lock the day";
        // The hint the service sent with the lock came while the Main was still starting the count; the next one
        // brings it.
        branch_.hint("SYNC_CHANGES");
        ASSERT_TRUE(waitUntil([this] { return branch_.acknowledged() >= *dayLocked_; })) << "the day lock was not read";
    }

    static constexpr const char* kCommands = "/api/v1/sync/terminal-operations";
    MainStoreScope scope_{newId(), newId(), newId()};
    FakeBranchService branch_{cloud_, scope_, FakeMainLogin::kToken};
    FakeMainLogin login_{cloud_, scope_, "till one"};
    FakeFullSyncService fullSync_{cloud_, scope_, login_.sessionId(), FakeMainLogin::kToken};
    FakeCountService counts_{cloud_, scope_, FakeMainLogin::kToken};
    std::string countId_;
    Json decision_;
    std::optional<OperationEnvelope> application_;
    std::optional<std::int64_t> dayLocked_;
    InitialCountDay day_{newId(), newId(), newId(), FakeFullSyncService::kBusinessDate, "2025-03-05T04:00:00Z"};
};

TEST_F(MainCountEndToEndTest, ANewBranchEntersItsStartingStockCountsAndOpensItsFirstDayWithTheApprovedCount) {
    ASSERT_NO_FATAL_FAILURE(beginFirstCount());

    // A box of Panadol read from its GS1 code (GTIN, expiry, then the batch after a group separator).
    ASSERT_TRUE(driver().wedgeScan(QStringLiteral("01") + QString::fromLatin1(Catalogue::kPanadolGtin) +
                                   QStringLiteral("17270331") + QChar(0x1D) + QStringLiteral("104711")));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("starting-stock-product-chosen")); }));
    EXPECT_EQ(visible<QLineEdit>(QStringLiteral("starting-stock-batch"))->text(), QStringLiteral("4711"));
    EXPECT_EQ(visible<QLineEdit>(QStringLiteral("starting-stock-expiry"))->text(), QStringLiteral("2027-03-31"));
    typeInto(QStringLiteral("starting-stock-quantity"), QStringLiteral("2"));
    typeInto(QStringLiteral("starting-stock-cost"), QStringLiteral("30"));
    typeInto(QStringLiteral("starting-stock-price"), QStringLiteral("45"));
    click(QStringLiteral("starting-stock-add"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("starting-stock-row-1")); }))
        << "the row was not added";

    // Then the bandages, from a CSV file.
    const QString csv = path(QStringLiteral("bandages.csv"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("product_name,local_name,batch_number,quantity,unit_cost,box_selling_price,expiry\nBandage,,,3,5,8,\n");
    file.close();
    click(QStringLiteral("starting-stock-csv-upload"));
    ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(csv));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("starting-stock-row-2")); })) << "the file added no row: " << main().startingStockRows().size() << " rows, problem shown "
        << shown(QStringLiteral("starting-stock-csv-problem"));

    click(QStringLiteral("starting-stock-preview"));
    settles();
    click(QStringLiteral("starting-stock-import"));
    settles();
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("starting-stock-imported")); }));
    ASSERT_EQ(counts_.count(countId_)->at("lines").size(), 2u);

    // The items to count: the Panadol comes to 41 tablets, the one loose tablet in a new lot.
    click(QStringLiteral("count-detail-read"));
    settles();
    const Json panadol = counts_.count(countId_)->at("lines").at(0);
    const std::string stock = panadol.at("branch_batch_stock_id");
    const QString line = QString::fromStdString(stock);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("count-lines")); })) << "the lines are not shown";
    ASSERT_TRUE(clickRow(*visible<QListView>(QStringLiteral("count-lines")), CountLinesModel::kKeyRole,
                         QStringLiteral("count-line-") + line));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("count-quantity-") + line); })) << "the line is not chosen";
    typeInto(QStringLiteral("count-quantity-") + line, QStringLiteral("41"));
    ASSERT_TRUE(waitUntil([&] { return inLine<TvButton>(stock, QStringLiteral("allocation-add")); }));
    QTest::mouseClick(inLine(stock, QStringLiteral("allocation-add")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return inLine<QCheckBox>(stock, QStringLiteral("allocation-new-0")); }));
    inLine<QCheckBox>(stock, QStringLiteral("allocation-new-0"))->click();
    ASSERT_TRUE(waitUntil([&] { return inLine<QLineEdit>(stock, QStringLiteral("allocation-cost-0")); }));
    QTest::keyClicks(inLine<QLineEdit>(stock, QStringLiteral("allocation-quantity-0")), QStringLiteral("1"));
    QTest::keyClicks(inLine<QLineEdit>(stock, QStringLiteral("allocation-cost-0")), QStringLiteral("1.5"));
    QTest::keyClicks(inLine<QLineEdit>(stock, QStringLiteral("allocation-expiry-0")), QStringLiteral("2027-03-31"));
    click(QStringLiteral("count-record-") + line);
    settles();
    ASSERT_TRUE(waitUntil([&] {
        return counts_.count(countId_)->at("lines").at(0).at("counted_base_quantity") == "41.000000";
    })) << "the quantity was not recorded";

    // Finishing the count sends it for review.
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("count-seal")); }));
    click(QStringLiteral("count-seal"));
    settles();
    ASSERT_EQ(counts_.count(countId_)->at("status"), "PENDING_REVIEW");

    // Approved, it is applied once by the synchronization that opens the day.
    approveAsCounted();
    // The Main sees the decision when it reads the count again; then the day may open.
    click(QStringLiteral("count-detail-read"));
    settles();
    EXPECT_EQ(snapshot().count->status(), "PENDING_TERMINAL_APPLY");
    click(QStringLiteral("main-open-day"));
    ASSERT_TRUE(waitUntil([this] { return application_.has_value() && !main().busy(); }))
        << "the approved count was not applied: " << failureText();
    EXPECT_EQ(branch_.uploadsOf(application_->id()), 1);
    ASSERT_TRUE(waitUntil([this] { return main().snapshot() && snapshot().businessDay.has_value(); }))
        << "the first day did not open: " << failureText();
    EXPECT_EQ(snapshot().businessDay->control.businessDayOpeningId(), day_.openingId);
    EXPECT_EQ(snapshot().businessDay->control.businessDate(), day_.businessDate);
    EXPECT_EQ(snapshot().businessDay->control.id(), day_.controlId);
}

// A Count with more lines than the window shows, in English and Arabic at 1280x720: a record the Main refuses is
// said beside the button pressed, and a failure notice coming and going leaves the page where the pharmacist is.
TEST_F(MainCountEndToEndTest, TheCountPageKeepsThePharmacistsPlaceWhileTheyCount) {
    ASSERT_NO_FATAL_FAILURE(beginFirstCount());
    for (int n = 0; n < 10; ++n) {
        const std::string version = snapshot().count->rowVersion().toWire();
        runTask(main().recordCountLine(CountEntryRequest({}, newId(), version, false, std::nullopt, "2", newId())));
        runTask(main().readCount());
    }
    ASSERT_EQ(failureText(), "none");
    QScrollArea* page = nullptr;
    const auto inView = [&page](const QWidget* widget) {
        QWidget* viewport = page->viewport();
        return widget != nullptr && widget->isVisible() &&
               viewport->rect().contains(QRect(widget->mapTo(viewport, QPoint()), widget->size()));
    };
    for (const bool arabic : {false, true}) {
        ASSERT_TRUE(useLook(*preferences_, arabic, false));
        ASSERT_TRUE(resizeForImage(*window_, QSize(1280, 720)));
        ASSERT_TRUE(waitUntil([&] { return (page = visible<QScrollArea>(QStringLiteral("count-day-scroll"))) != nullptr; }));
        TvButton* record = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (TvButton* each : page->findChildren<TvButton*>()) {
                if (each->objectName().startsWith(QStringLiteral("count-record-")) && each->isVisible()) record = each;
            }
            return record != nullptr;
        }));
        page->ensureWidgetVisible(record);
        QApplication::processEvents();
        const QString line = record->objectName().mid(QStringLiteral("count-record-").size());
        visible<QLineEdit>(QStringLiteral("count-quantity-") + line)->setText(QStringLiteral("-1"));
        click(record->objectName());
        settles();
        EXPECT_TRUE(inView(visible(QStringLiteral("count-entry-problem"))));
        EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("count-record-refused"), QStringLiteral("wide")));

        const int scrolled = page->verticalScrollBar()->value();
        counts_.refuseNext("detail", 503);
        runTask(main().readCount());
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-error")); }));
        QApplication::processEvents();
        page = visible<QScrollArea>(QStringLiteral("count-day-scroll"));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->verticalScrollBar()->value(), scrolled);
        EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("count-failure-notice"), QStringLiteral("wide")));
        runTask(main().readCount());
        ASSERT_EQ(failureText(), "none");
        QApplication::processEvents();
    }
    ASSERT_TRUE(useLook(*preferences_, false, false));
}

}  // namespace
}  // namespace tovera::test
