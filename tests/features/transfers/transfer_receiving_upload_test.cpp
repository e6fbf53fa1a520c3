#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "features/transfers/main_transfer_receiving_backend.h"
#include "features/transfers/transfer_receiving_controller.h"
#include "features/transfers/transfer_receiving_screen.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/sync/operation_envelope.h"
#include "support/event_loop_wait.h"
#include "support/fake_branch_service.h"
#include "support/fake_receiving_service.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

const std::string kTransfer = countedId(0x91, 1);
const std::string kTabletLine = countedId(0x92, 1);
const std::string kJarLine = countedId(0x92, 2);
const std::string kRecalled = countedId(0x93, 1);
const std::string kFirstJars = countedId(0x93, 2);
const std::string kMoreJars = countedId(0x93, 3);
const std::string kRecall = countedId(0x94, 1);

Json allocation(const std::string& id, const std::string& line, const std::string& batch, unsigned lot,
                const std::string& quantity) {
    return Json{{"id", id},
                {"transfer_line_id", line},
                {"source_inventory_lot_id", countedId(0x95, lot)},
                {"manufacturing_batch_id", batch},
                {"hold_movement_id", countedId(0x96, lot)},
                {"base_unit_quantity", quantity},
                {"received_quantity", "0.000000"},
                {"released_quantity", "0.000000"},
                {"remaining_quantity", quantity},
                {"unit_cost_snapshot", "1.5000"},
                {"effective_expiry_date", "2031-05-31"},
                {"expiry_precision", "DAY"},
                {"original_expiry_value", "2031-05-31"}};
}

// Dispatched to this branch: 10 tablets of the central product from a
// recalled batch, and 4 jars of the own product, new here, from two lots.
Json dispatched(const MainStoreScope& scope) {
    const auto line = [](const std::string& id, const char* key, const std::string& product, const std::string& unit,
                         const char* quantity) {
        return Json{{"id", id}, {"stock_transfer_id", kTransfer}, {key, product}, {"packaging_unit_id", unit},
                    {"requested_quantity", quantity}, {"requested_base_quantity", quantity},
                    {"approved_base_quantity", quantity}};
    };
    return Json{{"id", kTransfer},
                {"pharmacy_id", scope.pharmacyId()},
                {"source_branch_id", sample::kOther},
                {"destination_branch_id", scope.branchId()},
                {"status", "IN_TRANSIT"},
                {"request_number", "TR-2025-7"},
                {"source_branch_name", "Warehouse"},
                {"dispatched_at", "2025-02-28T12:00:00Z"},
                {"row_version", "5"},
                {"lines", Json::array({line(kTabletLine, "product_id", kCentralProduct, kTablet, "10.000000"),
                                       line(kJarLine, "pharmacy_product_id", kOwnProduct, kOwnUnit, "4.000000")})},
                {"allocations", Json::array({allocation(kRecalled, kTabletLine, kCentralBatch, 1, "10.000000"),
                                             allocation(kFirstJars, kJarLine, kOwnBatch, 2, "2.000000"),
                                             allocation(kMoreJars, kJarLine, kOwnBatch, 3, "2.000000")})}};
}

// The page over the Main's own controller and backend, with a cloud service
// that dispatches the transfer, applies each upload and echoes it.
class TransferReceivingUploadTest : public SellingRuntimeTest {
protected:
    void SetUp() override {
        SeededMainDatabase seed;
        seed.change([](SaleCatalogueRecords& records) {
            auto& initializations = records.kinds["inventory.item_initializations"];
            std::erase_if(initializations, [](const Json& row) { return memberIs(row, "pharmacy_product_id", kOwnProduct); });
            records.kinds["inventory.batch_recalls"] = {{{"id", kRecall}, {"manufacturing_batch_id", kCentralBatch},
                                                         {"pharmacy_id", sample::kPharmacyId}, {"status", "ACTIVE"},
                                                         {"issuance_kind", "HUMAN"},
                                                         {"effective_at", "2025-01-01T00:00:00Z"}}};
        });
        SellingRuntimeTest::SetUp(seed);
        runtime_ = &attachRuntime();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        branch_ = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
        for (const char* list : {"/api/v1/sync/terminal-operations", "/api/v1/sync/source-effects/",
                                 "/api/v1/sync/retail-directives"}) {
            branch_->requiredWork(list, {});
        }
        receiving_ = std::make_unique<FakeReceivingService>(cloud_, scope(), activeLogin().token());
        branch_->echoWith([this](const OperationEnvelope& envelope) { return receiving_->changes(envelope); });
        receiving_->stock(kCentralStock, kCentralBatch, "90", 4);
        receiving_->stock(kOwnStock, kOwnBatch, "0", 4);
        receiving_->transfer(dispatched(scope()));
        cloud_.handleWith([services = cloud_.handler()](const RecordedRequest& request) {
            if (request.path() == "/api/v1/sync/full-sync/active") return std::optional(FakeAnswer::json(200, "null"));
            if (request.path() == "/api/v1/sync/retail-directives/catalogue") {
                return std::optional(FakeAnswer::problem(404, "NOT_FOUND", "No directive"));
            }
            return services(request);
        });
        controller_ = new TransferReceivingController(std::make_unique<MainTransferReceivingBackend>(*runtime_));
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new TransferReceivingScreen({.controller = *controller_, .onRecovery = [] {}, .scheduler = scheduler_}));
        window_->resize(1400, 1000);
        window_->show();
        settle();
    }
    void TearDown() override {
        window_.reset();
        controller_->release();
        runTask(runtime_->close());
        receiving_.reset();
        branch_.reset();
        SellingRuntimeTest::TearDown();
    }

    void settle() {
        ASSERT_TRUE(waitUntil([this] { return !controller_->busy(); }));
        QApplication::processEvents();
        QApplication::processEvents();
    }
    template <typename T = QWidget>
    T* find(const QString& key) const {
        for (T* found : window_->findChildren<T*>(key)) {
            if (found->isVisibleTo(window_.get())) return found;
        }
        return nullptr;
    }
    void type(const QString& key, const QString& text) {
        QLineEdit* target = find<QLineEdit>(key);
        ASSERT_TRUE(target) << key.toStdString();
        target->setFocus();
        QTest::keyClicks(target, text);
        QApplication::processEvents();
    }
    void press(const QString& key) {
        auto* button = find<TvButton>(key);
        ASSERT_TRUE(button) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        settle();
    }
    QStringList history() const {
        QStringList shown;
        for (auto* text : find(QStringLiteral("transfer-history"))->findChildren<TextView*>()) shown.push_back(text->text());
        return shown;
    }
    std::vector<OperationEnvelope> receipts() {
        std::vector<OperationEnvelope> found;
        for (const OperationEnvelope& envelope : runTask(runtime_->services().storage().outbox())) {
            if (envelope.operation().operationType() == "TRANSFER_RECEIPT") found.push_back(envelope);
        }
        return found;
    }
    std::optional<std::string> lotRow(const std::string& lotId) {
        return runTask(runtime_->services().storage().read([lotId](StorageTransaction& transaction) {
            SqliteStatement statement =
                transaction.connection().prepare("SELECT raw_json FROM local_receipt_metadata WHERE id=?");
            statement.bindText(1, lotId);
            return statement.step() ? statement.optionalText(0) : std::nullopt;
        }));
    }

    MainRuntime* runtime_ = nullptr;
    std::unique_ptr<FakeBranchService> branch_;
    std::unique_ptr<FakeReceivingService> receiving_;
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    TransferReceivingController* controller_ = nullptr;
    std::unique_ptr<QWidget> window_;
};

TEST_F(TransferReceivingUploadTest, APartReceivedLikeAUserCommitsOnceQuarantinesTheRecallAndReadsSynced) {
    auto* pick = find<QComboBox>(QStringLiteral("transfer-pick"));
    ASSERT_TRUE(pick) << "the dispatched transfer is listed";
    const int index = pick->findData(QString::fromStdString(kTransfer));
    ASSERT_GE(index, 0);
    EXPECT_EQ(pick->itemText(index), QStringLiteral("TR-2025-7 · from Warehouse"));
    pick->setCurrentIndex(index);
    emit pick->activated(index);
    settle();
    ASSERT_TRUE(controller_->view()) << "inspected";
    ASSERT_FALSE(controller_->view()->blocked);

    type(QStringLiteral("transfer-portion-") + QString::fromStdString(kRecalled), QStringLiteral("4"));
    type(QStringLiteral("transfer-portion-") + QString::fromStdString(kFirstJars), QStringLiteral("1"));
    type(QStringLiteral("transfer-portion-") + QString::fromStdString(kMoreJars), QStringLiteral("1"));
    type(QStringLiteral("transfer-price-") + QString::fromStdString(kOwnProduct), QStringLiteral("12.5"));
    type(QStringLiteral("transfer-number"), QStringLiteral("RN-100"));
    press(QStringLiteral("transfer-review"));
    ASSERT_FALSE(controller_->error());
    ASSERT_EQ(controller_->phase(), std::optional<std::string>("REVIEW"));
    QStringList reviewed;
    for (auto* text : find(QStringLiteral("transfer-review-row-0"))->findChildren<TextView*>()) reviewed.push_back(text->text());
    EXPECT_TRUE(reviewed.join(u'|').contains(QStringLiteral("Recalled batch: received stock will be quarantined.")))
        << reviewed.join(u'|').toStdString();
    EXPECT_FALSE(find<TvButton>(QStringLiteral("transfer-confirm"))->isEnabled());
    find<QCheckBox>(QStringLiteral("transfer-physical"))->setChecked(true);
    settle();
    press(QStringLiteral("transfer-confirm"));
    ASSERT_FALSE(controller_->error());
    ASSERT_FALSE(controller_->pending());

    const std::vector<OperationEnvelope> uploads = receipts();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].operation().schemaVersion(), "3");
    const Json payload = syncObject(controller_->history().back().at("action").at("raw_payload").get<std::string>());
    ASSERT_EQ(payload.at("lines").size(), 3u);
    EXPECT_TRUE(payload.at("lines")[0].contains("recall_companion"));
    const Json manifest = payload.at("initialization_manifest").at("items");
    ASSERT_EQ(manifest.size(), 1u) << "one product new here, in two lots";
    EXPECT_EQ(manifest[0].at("lots").size(), 2u);
    EXPECT_EQ(manifest[0].at("total_opening_quantity"), "2.000000");
    const std::optional<std::string> lot = lotRow(payload.at("lines")[0].at("inventory_lot_id").get<std::string>());
    ASSERT_TRUE(lot);
    EXPECT_EQ(syncObject(*lot).at("quarantine_projection"), "4.000000") << "the recalled stock is quarantined";
    EXPECT_TRUE(history().contains(QStringLiteral("RN-100")));
    EXPECT_TRUE(history().contains(QStringLiteral("Waiting to sync"))) << history().join(u'|').toStdString();

    // Routine sync uploads it; the next refresh of the history reads it applied.
    EXPECT_EQ(errorOf(runTask(runtime_->refresh())), "none");
    EXPECT_EQ(receiving_->transferDetail(kTransfer).at("status"), "PARTIALLY_RECEIVED");
    scheduler_.advance(std::chrono::seconds(15));
    ASSERT_TRUE(waitUntil([this] { return history().contains(QStringLiteral("Synced")); })) << history().join(u'|').toStdString();
    ASSERT_EQ(controller_->receipts().size(), 1u);
    EXPECT_TRUE(memberIs(controller_->receipts()[0], "sync_state", "applied"));

    // Loading the transfer again shows what remains, in empty fields.
    press(QStringLiteral("transfer-load"));
    ASSERT_TRUE(controller_->view());
    EXPECT_EQ(find<StatusChip>(QStringLiteral("transfer-status"))->label()->text(),
              QStringLiteral("Partially received · 3 of 3 lines remaining"));
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("transfer-portion-") + QString::fromStdString(kRecalled))->text().isEmpty());
    EXPECT_EQ(receipts().size(), 1u);
}

}  // namespace
}  // namespace tovera::test
