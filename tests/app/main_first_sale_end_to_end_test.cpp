#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/app_window_fixture.h"
#include "features/counter/counter_payment_actions.h"
#include "features/counter/counter_screen.h"
#include "features/main/main_auth_controller.h"
#include "features/printing/off_screen_render.h"
#include "features/printing/printed_pictures.h"
#include "features/printing/receipt_document.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/fake_branch_service.h"
#include "support/fake_full_sync_service.h"
#include "support/fake_main_login.h"
#include "support/fake_printer.h"
#include "support/fake_product_service.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "support/seeded_main_database.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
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
const std::string kDiscount = countedId(5, 1);
// A network printer's paper unless its card says otherwise: 58 mm.
constexpr int kPaperDots = 384;

// The app sells on the computer's clock: the seed's lots, in their order, expire this many years later.
int yearsAhead() { return QDate::currentDate().year() + 4 - 2026; }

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
            // Lot discounts reach medicines only where the branch's loyalty settings allow it; this is a cosmetic.
            records.record("catalog.central_products", kCentralProduct)["category"] = "COSMETIC";
            const int years = yearsAhead();
            for (Json& lot : records.kinds["inventory.inventory_lots"]) {
                const std::string expiry = lot.at("effective_expiry_date").get<std::string>();
                const std::string later = std::to_string(std::stoi(expiry.substr(0, 4)) + years) + expiry.substr(4);
                lot["effective_expiry_date"] = later;
                lot["original_expiry_value"] = later;
            }
        })
        .with("inventory.inventory_lots", SeededMainDatabase::lot(kLaterLot, kLaterStock, std::to_string(2027 + yearsAhead()) + "-01-31",
                                     "100.000000"))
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
        // A sale needs a Full Sync of today by the Main's clock, which is the computer's.
        const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
        fullSync_.completeAt(now);
        branch_.serveAt(now);
        products_.display(Json{{"payment_methods",
                                {{{"id", kCash}, {"name", "Cash"}, {"kind", "IMMEDIATE_DISBURSEMENT"},
                                  {"gives_change", true}},
                                 {{"id", kCard}, {"name", "Card"}, {"kind", "IMMEDIATE_DISBURSEMENT"},
                                  {"gives_change", false}}}},
                               {"delivery_fees", Json::array()},
                               {"force_first_expiry_first_out", true}});
        answerCustomerCreations();
        fullSync_.checkpointContent([this](CheckpointPages& pages) {
            const Json manifest = pages.manifest();
            const CheckpointContext context(
                scope_, manifest.at("session_id"), manifest.at("run_id"), manifest.at("id"),
                manifest.at("retry_count"), ProtocolInt64::parse(manifest.at("after_sequence").get<std::string>()));
            pages = seededCheckpoint(context, seed_, branch_.revision());
        });
    }

    // The service's customer creation: the row made from the request, under its request id.
    void answerCustomerCreations() {
        cloud_.handleWith([this, next = cloud_.handler()](const RecordedRequest& request) -> std::optional<FakeAnswer> {
            if (request.method != "POST" || request.path() != "/api/v1/pos/customers") {
                return next ? next(request) : std::nullopt;
            }
            if (auto refused = FakeAnswer::refusedBearer(request, FakeMainLogin::kToken)) return refused;
            Json row = Json::parse(request.body);
            if (!row.contains("request_id") || row.value("pharmacy_id", "") != scope_.pharmacyId()) {
                return FakeAnswer::problem(400, "VALIDATION_FAILED", "request_id and pharmacy_id required");
            }
            row["id"] = row.at("request_id");
            row.erase("request_id");
            row["status"] = "ACTIVE";
            ++customersCreated_;
            return FakeAnswer::json(201, WireJson::javascript(row));
        });
    }

    // The back office's 10 % discount of the first batch, on the branch feed, and the Main told to read it.
    void discountFirstBatch() {
        const Json payload{
            {"id", kDiscount}, {"branch_batch_stock_id", kCentralStock}, {"new_percent", "10"}, {"version", "1"}};
        const std::int64_t revision = branch_.appendChange(
            {{"entity_type", "LOT_DISCOUNT_CHANGE"}, {"entity_id", kDiscount}, {"schema_version", "1"}, {"payload", payload}},
            kDiscount);
        branch_.hint("SYNC_CHANGES");
        ASSERT_TRUE(waitUntil([&] { return branch_.acknowledged() >= revision; })) << "the feed change was not read";
    }

    // A barcode scanner's keys: a burst 10 ms apart, then Enter, stamped as the window system stamps them.
    void wedgeScan(const QString& code) {
        QWindow* window = app_->window()->windowHandle();
        ASSERT_NE(window, nullptr);
        ulong at = ++scanBurst_ * 10'000;
        // PC scan codes: 1 to 9 are 0x02 to 0x0A, 0 is 0x0B, Enter 0x1C.
        auto press = [&](int key, quint32 scanCode, const QString& text) {
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, Qt::NoModifier, scanCode, 0, 0, text);
                event.setTimestamp(at);
                QCoreApplication::sendEvent(window, &event);
            }
            at += 10;
        };
        for (QChar digit : code) {
            const int value = digit.digitValue();
            press(Qt::Key_0 + value, value == 0 ? 0x0B : 0x01 + value, QString(digit));
        }
        press(Qt::Key_Return, 0x1C, QStringLiteral("\r"));
    }

    QStringList keysMatching(const QString& pattern) const {
        const QRegularExpression key(QRegularExpression::anchoredPattern(pattern));
        QStringList keys;
        for (QWidget* widget : app_->window()->findChildren<QWidget*>(key)) {
            if (widget->isVisible()) keys << widget->objectName();
        }
        return keys;
    }
    QStringList orderLines() const { return keysMatching(QStringLiteral("counter-line-[0-9a-f-]{36}")); }
    QStringList reviewRows() const { return keysMatching(QStringLiteral("counter-review-[0-9a-f-]{36}")); }
    // What the counter's notice at the foot of the window says, if one shows.
    QString noticeText() const {
        QWidget* notice = visible(QStringLiteral("sale-notice"));
        return notice != nullptr ? notice->accessibleName() : QString();
    }

    // The chips of the window's bar, outside the counter.
    QStringList barChips() const {
        QStringList chips;
        for (StatusChip* chip : app_->window()->findChildren<StatusChip*>()) {
            if (chip->isVisible() && !counterScreen()->isAncestorOf(chip)) chips << chip->label()->text();
        }
        return chips;
    }
    CounterScreen* counterScreen() const { return app_->window()->findChild<CounterScreen*>(); }

    // The counter's busy bar is gone: its last step has ended.
    void counterSettles() {
        ASSERT_TRUE(waitUntil([this] { return counterScreen() != nullptr && !shown(QStringLiteral("counter-busy")); }))
            << "the counter stays busy";
    }

    QString textOf(const QString& key) const {
        QWidget* widget = visible(key);
        if (widget == nullptr) return {};
        QStringList texts;
        for (QWidget* each : QList<QWidget*>{widget} + widget->findChildren<QWidget*>()) {
            if (!each->isVisible()) continue;
            if (auto* view = qobject_cast<TextView*>(each)) texts << view->text();
            if (auto* fitted = qobject_cast<FittedText*>(each)) texts << fitted->text();
            if (auto* label = qobject_cast<QLabel*>(each)) texts << label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(each)) texts << button->text();
        }
        return texts.join(QLatin1Char('\n'));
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
        QPointer<QWidget> target = visible(key);
        // A control just shown is laid out on a later turn of the event loop; a person clicks only what they see.
        ASSERT_TRUE(waitUntil([&] { return !target || !target->rect().isEmpty(); })) << key.toStdString() << " is "
                                                                                   << target->width() << " by "
                                                                                   << target->height();
        ASSERT_TRUE(target) << key.toStdString() << " went away";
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
    int customersCreated_ = 0;
    ulong scanBurst_ = 0;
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

    discountFirstBatch();
    app_->router().go(QStringLiteral("/main/sale"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-search")); })) << "the counter did not load";
    EXPECT_FALSE(shown(QStringLiteral("printer-panel")));
    ASSERT_FALSE(shown(QStringLiteral("counter-blocked"))) << textOf(QStringLiteral("counter-blocked")).toStdString();

    // A new customer, picking up in the shop.
    click(QStringLiteral("counter-new-customer"));
    typeInto(QStringLiteral("customer-form-name"), QStringLiteral("Mona Adel"));
    typeInto(QStringLiteral("customer-form-phone"), QStringLiteral("01001234567"));
    click(QStringLiteral("customer-form-save"));
    ASSERT_TRUE(waitUntil([this] { return customersCreated_ == 1 && !shown(QStringLiteral("customer-form-dialog")); }));
    click(QStringLiteral("order-type-PICK_UP"));
    counterSettles();

    // The scanner reads the code: the order opens, and the row offers the earliest batch at its discounted price.
    wedgeScan(QString::fromStdString(kGtin));
    const QString box = QString::fromStdString(kCentralStock + "-" + kBox);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("lot-discount-") + box); }));
    EXPECT_TRUE(textOf(QStringLiteral("lot-discount-") + box).startsWith(QStringLiteral("EGP 45.00")))
        << textOf(QStringLiteral("lot-discount-") + box).toStdString();
    EXPECT_TRUE(textOf(QStringLiteral("counter-catalogue")).contains(QStringLiteral("Mar ") + QString::number(2026 + yearsAhead())));
    click(QStringLiteral("counter-unit-") + QString::fromStdString(kBox));
    typeInto(QStringLiteral("counter-quantity"), QStringLiteral("2"));
    click(QStringLiteral("counter-save-line"));
    ASSERT_TRUE(waitUntil([this] { return orderLines().size() == 1; })) << "no line was added";
    counterSettles();
    const QString line = orderLines().front();
    EXPECT_TRUE(textOf(line).contains(QStringLiteral("1001"))) << textOf(line).toStdString();

    // A later batch, read from its GS1 code, must wait while the earlier one is on the shelf.
    wedgeScan(QString::fromStdString("01" + kGtin + "102002"));
    click(QStringLiteral("counter-batch-") + QString::fromStdString(kLaterStock + "-" + kBox));
    ASSERT_TRUE(waitUntil([this] { return noticeText().contains(QStringLiteral("Sell batch 1001 first")); }))
        << noticeText().toStdString();
    EXPECT_FALSE(shown(QStringLiteral("counter-quantity")));
    EXPECT_EQ(orderLines().size(), 1u);

    // Approve; the review names the lot that was taken.
    click(QStringLiteral("counter-approve"));
    click(QStringLiteral("counter-approve-confirm"));
    ASSERT_TRUE(waitUntil([this] { return !reviewRows().empty(); })) << "the order was not approved";
    counterSettles();
    EXPECT_TRUE(textOf(reviewRows().front()).contains(QStringLiteral("1001"))) << textOf(reviewRows().front()).toStdString();

    // Cash pays 50.00 of it from a 100.00 note, Card the rest.
    click(QStringLiteral("counter-take-payment"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("payment-amount-0")); }));
    auto* method = visible<QComboBox>(QStringLiteral("payment-method-0"));
    ASSERT_NE(method, nullptr);
    method->setCurrentIndex(method->findText(QStringLiteral("Cash")));
    typeInto(QStringLiteral("payment-amount-0"), QStringLiteral("50.00"));
    typeInto(QStringLiteral("payment-received-0"), QStringLiteral("100.00"));
    click(QStringLiteral("payment-add"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("payment-method-1")); }));
    EXPECT_EQ(visible<QComboBox>(QStringLiteral("payment-method-1"))->currentText(), QStringLiteral("Card"));
    click(QStringLiteral("payment-review"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("payment-summary-confirm")); }));
    const QString summary = textOf(QStringLiteral("payment-summary"));
    EXPECT_TRUE(summary.contains(QStringLiteral("Change to give back")) && summary.contains(QStringLiteral("EGP 50.00")))
        << summary.toStdString();

    // Confirming pays and closes the order, and the receipt prints once.
    click(QStringLiteral("payment-summary-confirm"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-paid")) && printer_.jobs().size() == 1; }))
        << "the order was not paid, closed and printed";
    counterSettles();
    const CounterView* view = counterScreen()->state().view();
    ASSERT_TRUE(view != nullptr && view->order);
    EXPECT_EQ(view->order->status(), OrderState::closed);
    const ReceiptPicture expected = runTask(renderReceipt(
        ReceiptDocument::fromOrder(view->order->order(), QString::fromStdString(view->currency),
                                   CounterPaymentActions::heading(*view)),
        false, kPaperDots));
    const QImage printed = FakePrinter::printedPage(printer_.jobs().front());
    const QImage rendered = printedDots(expected);
    EXPECT_EQ(printed.size(), rendered.size());
    EXPECT_TRUE(printed == rendered.convertToFormat(printed.format())) << "the paper is not the closed order's receipt";
    saveLooks(QStringLiteral("main-sale-paid"));

    // The sale's commands reach the cloud and the bar says so.
    ASSERT_TRUE(waitUntil([this] { return barChips().contains(QStringLiteral("Synced")); }))
        << barChips().join(QStringLiteral(", ")).toStdString();
    // The paid panel's receipt follows the upload by itself.
    EXPECT_TRUE(waitUntil([this] {
        return shown(QStringLiteral("receipt-sync-applied")) || shown(QStringLiteral("receipt-sync-incorporated"));
    })) << "the receipt still reads " << textOf(QStringLiteral("counter-paid")).toStdString();
    EXPECT_EQ(printer_.jobs().size(), 1u);
}

}  // namespace
}  // namespace tovera::test
