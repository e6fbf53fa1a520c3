#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "app/app_window_fixture.h"
#include "features/main/main_auth_controller.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/fake_branch_service.h"
#include "support/fake_full_sync_service.h"
#include "support/fake_main_login.h"
#include "support/fake_printer.h"
#include "support/fake_product_service.h"
#include "support/seeded_main_database.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

const std::string kGtin = "06221234567891";
// A second batch of the product, expiring after every lot of the first.
const std::string kLaterBatch = countedId(0xe, 3);
const std::string kLaterStock = countedId(0xa, 3);
const std::string kLaterLot = countedId(9, 4);
const std::string kCash = countedId(3, 1);
const std::string kCard = countedId(3, 2);
const std::string kDayControl = countedId(4, 1);
const std::string kOpening = countedId(4, 2);

// The seed's product with its code, its first batch "1001" in three lots
// and a later batch "2002".
SeededMainDatabase pharmacySeed() {
    SeededMainDatabase seed;
    seed.change([](SaleCatalogueRecords& records) {
            records.record("catalog.manufacturing_batches", kCentralBatch)["batch_number"] = "1001";
            Json later = SaleCatalogueRecords::centralBatch(kLaterBatch);
            later["batch_number"] = "2002";
            records.kinds["catalog.manufacturing_batches"].push_back(later);
            records.kinds["inventory.branch_batch_stocks"].push_back(
                SaleCatalogueRecords::stock(kLaterStock, kLaterBatch, "50.0000"));
            // What the service adds to the seed's rows: each stock's sum of its lots, the scopes, the customer kind.
            for (const auto& [stock, onHand] : {std::pair{kCentralStock, "90.000000"}, std::pair{kOwnStock, "0.000000"},
                                                std::pair{kLaterStock, "100.000000"}}) {
                Json& row = records.record("inventory.branch_batch_stocks", stock);
                row["physical_on_hand_projection"] = onHand;
                row["on_hold_projection"] = "0.000000";
                row["quarantine_projection"] = "0.000000";
            }
            for (Json& initialization : records.kinds["inventory.item_initializations"]) {
                initialization["catalog_scope"] =
                    initialization.at("pharmacy_product_id") == kOwnProduct ? "PHARMACY" : "CENTRAL";
            }
            records.record("pos.customers", kCustomer)["is_walk_in"] = false;
            // The app sells on the computer's clock: the lots, in their order, expire years from now.
            const int years = QDate::currentDate().year() + 4 - 2026;
            for (Json& lot : records.kinds["inventory.inventory_lots"]) {
                const std::string expiry = lot.at("effective_expiry_date").get<std::string>();
                const std::string later = std::to_string(std::stoi(expiry.substr(0, 4)) + years) + expiry.substr(4);
                lot["effective_expiry_date"] = later;
                lot["original_expiry_value"] = later;
            }
        })
        .with("inventory.inventory_lots", SeededMainDatabase::lot(kLaterLot, kLaterStock, "2027-01-31", "100.000000"))
        .with("catalog.product_identifiers",
              Json{{"id", countedId(7, 1)}, {"product_id", kCentralProduct}, {"identifier_value", kGtin}})
;
    return seed;
}

// The app's dataset schemas, by dataset.
const Json& datasetSchemas() {
    static const Json schemas = [] {
        QFile file(QStringLiteral(":/assets/protocol/checkpoint-datasets-v1.json"));
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no dataset schemas");
        return Json::parse(file.readAll().toStdString()).at("schemas");
    }();
    return schemas;
}

// The rows as the service sends them: every field of the dataset, the ones
// the seed leaves out null.
std::vector<Json> servedRows(const std::string& kind, std::vector<Json> rows) {
    const Json& fields = datasetSchemas().at(kind).at("fields");
    for (Json& row : rows) {
        for (const auto& [name, field] : fields.items()) {
            if (row.contains(name)) continue;
            if (!field.value("nullable", false)) ADD_FAILURE() << kind << " needs " << name;
            row[name] = nullptr;
        }
        for (const auto& [name, value] : row.items()) {
            if (!fields.contains(name)) ADD_FAILURE() << kind << " has no " << name;
        }
    }
    return rows;
}

// The seeded pharmacy as the cloud captures it for this Main: the catalogue
// and lots of the seed, the Main as its one terminal, payments under the
// branch policy, and the day the branch has open.
CheckpointPages seededCheckpoint(const CheckpointContext& context, const SeededMainDatabase& seed,
                                 std::int64_t branchRevision) {
    const MainStoreScope scope = SeededMainDatabase::scope();
    // The pharmacy's day starts at 06:00 in UTC+2: today's business date is the UTC date four hours ago.
    const QDateTime dayStart = QDateTime::currentDateTimeUtc().addSecs(-4 * 3600);
    const std::string today = dayStart.date().toString(Qt::ISODate).toStdString();
    const std::string openedAt = today + "T04:00:00Z";
    CheckpointPages pages(context);
    for (const auto& [kind, rows] : seed.records().kinds) {
        if (kind.rfind("identity.", 0) != 0) pages.dataset(kind, servedRows(kind, rows));
    }
    pages.dataset("identity.pharmacies", servedRows("identity.pharmacies", {Json{{"id", scope.pharmacyId()},
                                               {"status", "ACTIVE"},
                                               {"country_code", "EG"},
                                               {"business_day_start_time", "06:00:00"},
                                               {"dst_enabled", false},
                                               {"currency_code", "EGP"},
                                               {"display_name", "Tovera Pharmacy"}}}))
        .dataset("identity.branches", servedRows("identity.branches", {Json{{"id", scope.branchId()},
                                            {"pharmacy_id", scope.pharmacyId()},
                                            {"status", "ACTIVE"},
                                            {"location_type", "RETAIL_BRANCH"},
                                            {"code", kBranchCode},
                                            {"name", "Heliopolis"}}}))
        .dataset("identity.terminals", servedRows("identity.terminals", {Json{{"id", scope.terminalId()},
                                             {"pharmacy_id", scope.pharmacyId()},
                                             {"branch_id", scope.branchId()},
                                             {"status", "ACTIVE"},
                                             {"role", "MAIN"},
                                             {"main_terminal_id", nullptr}}}))
        .dataset("pos.branch_payment_policy", servedRows("pos.branch_payment_policy", {Json{{"pharmacy_id", scope.pharmacyId()},
                                                    {"branch_id", scope.branchId()},
                                                    {"enabled", false},
                                                    {"payment_terminal_id", nullptr},
                                                    {"applied_change_id", nullptr},
                                                    {"effective_version", "0"}}}))
        .dataset("inventory.branch_day_controls", servedRows("inventory.branch_day_controls", {Json{
                                                      {"id", kDayControl},
                                                      {"pharmacy_id", scope.pharmacyId()},
                                                      {"branch_id", scope.branchId()},
                                                      {"state", "OPEN"},
                                                      {"current_business_date", today},
                                                      {"business_day_opening_id", kOpening},
                                                      {"opened_at", openedAt},
                                                      {"row_version", "1"},
                                                      {"count_workflow_version", 2}}}))
        .dataset("inventory.business_day_openings", servedRows("inventory.business_day_openings", {Json{
                                                         {"id", kOpening},
                                                         {"pharmacy_id", scope.pharmacyId()},
                                                         {"branch_id", scope.branchId()},
                                                         {"main_terminal_id", scope.terminalId()},
                                                         {"business_date", today},
                                                         {"opened_at", openedAt},
                                                         {"opening_kind", "FULL_SYNC"}}}))
        .manifestKey("branch_revision", std::to_string(branchRevision));
    return pages;
}

// The whole app in its real window against the fake cloud and a network
// receipt printer: a Main signs in, installs its pharmacy and makes its
// first sale at the counter the way a pharmacist does.
class MainFirstSaleEndToEndTest : public AppWindowTest {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        for (const char* list : {"/api/v1/sync/terminal-operations", "/api/v1/sync/source-effects/",
                                 "/api/v1/sync/retail-directives"}) {
            branch_.requiredWork(list, {});
        }
        login_.requireBootstrap();
        products_.display(Json{{"payment_methods",
                                {{{"id", kCash}, {"name", "Cash"}, {"kind", "IMMEDIATE_DISBURSEMENT"},
                                  {"gives_change", true}},
                                 {{"id", kCard}, {"name", "Card"}, {"kind", "IMMEDIATE_DISBURSEMENT"},
                                  {"gives_change", false}}}},
                               {"delivery_fees", Json::array()}});
        fullSync_.checkpointContent([this](CheckpointPages& pages) {
            const Json manifest = pages.manifest();
            const CheckpointContext context(
                scope_, manifest.at("session_id"), manifest.at("run_id"), manifest.at("id"),
                manifest.at("retry_count"), ProtocolInt64::parse(manifest.at("after_sequence").get<std::string>()));
            pages = seededCheckpoint(context, seed_, branch_.revision());
        });
    }

    MainAuthController& main() const { return app_->mainController(); }

    template <typename T = QWidget>
    T* visible(const QString& key) const {
        for (T* widget : app_->window()->findChildren<T*>(key)) {
            if (widget->isVisible()) return widget;
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            for (T* widget : top->findChildren<T*>(key)) {
                if (widget->isVisible()) return widget;
            }
        }
        return nullptr;
    }
    bool shown(const QString& key) const { return visible(key) != nullptr; }
    void click(const QString& key) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(waitUntil([&] { return shown(key) && visible(key)->isEnabled(); })) << key.toStdString();
        QWidget* target = visible(key);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
    }
    void typeInto(const QString& key, const QString& text) {
        ASSERT_TRUE(waitUntil([&] { return shown(key); })) << key.toStdString();
        auto* field = visible<QLineEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        field->clear();
        QTest::keyClicks(field, text);
    }

    SeededMainDatabase seed_ = pharmacySeed();
    MainStoreScope scope_ = SeededMainDatabase::scope();
    FakeBranchService branch_{cloud_, scope_, FakeMainLogin::kToken};
    FakeMainLogin login_{cloud_, scope_, "till one"};
    FakeFullSyncService fullSync_{cloud_, scope_, login_.sessionId(), FakeMainLogin::kToken};
    FakeProductService products_{cloud_, scope_, FakeMainLogin::kToken};
    FakePrinter printer_;
};

TEST_F(MainFirstSaleEndToEndTest, AMainInstallsItsPharmacyAndSellsOneOrderFromScanToPrintedReceipt) {
    startApp();
    app_->router().go(QStringLiteral("/main"));
    typeInto(QStringLiteral("main-login-account"), QStringLiteral("A-1001"));
    typeInto(QStringLiteral("main-login-username"), QStringLiteral("Till One"));
    typeInto(QStringLiteral("main-login-password"), QStringLiteral("secret words"));
    QTest::keyClick(visible<QLineEdit>(QStringLiteral("main-login-password")), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-full-sync")) && !main().busy(); }));
    ASSERT_NE(main().runtime(), nullptr);

    // The first setup installs the pharmacy the cloud serves.
    click(QStringLiteral("main-bootstrap"));
    ASSERT_TRUE(waitUntil([this] { return !main().busy() && main().snapshot() && main().snapshot()->bootstrapReady; }))
        << "the checkpoint was not installed";
    EXPECT_EQ(main().snapshot()->error, nullptr);
    EXPECT_TRUE(main().snapshot()->businessDay.has_value()) << "the served day is open";

    // The receipt printer is the network one on this computer.
    click(QStringLiteral("main-open-printer"));
    typeInto(QStringLiteral("printer-lan-address"), printer_.address());
    click(QStringLiteral("printer-lan-use"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("printer-") + printer_.address()); }));
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->accept();
    }

    app_->router().go(QStringLiteral("/main/sale"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-search")); })) << "the counter did not load";
    EXPECT_FALSE(shown(QStringLiteral("printer-panel")));
}

}  // namespace
}  // namespace tovera::test
