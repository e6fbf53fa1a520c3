#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTime>
#include <QTimeEdit>
#include <QRegularExpression>
#include <QTest>

#include <optional>

#include "app/app_window_fixture.h"
#include "features/counter/counter_controller.h"
#include "features/counter/counter_screen.h"
#include "features/main/main_auth_controller.h"
#include "features/reports/closing_shift_view.h"
#include "features/reports/filter_button.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/fake_branch_service.h"
#include "support/fake_customer_service.h"
#include "support/fake_full_sync_service.h"
#include "support/fake_main_login.h"
#include "support/fake_printer.h"
#include "support/fake_product_service.h"
#include "support/seeded_main_database.h"
#include "support/seeded_pharmacy.h"
#include "support/window_driver.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"

namespace tovera::test {

// The whole app in its real window against the fake cloud and a network
// receipt printer: a Main signs in, installs its pharmacy and makes its
// first sale at the counter the way a pharmacist does.
class MainFirstSaleEndToEndTest : public AppWindowTest {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        serveSellingDay(branch_, login_, fullSync_, products_);
        fullSync_.checkpointContent([this](CheckpointPages& pages) {
            pages = pharmacyCheckpoint(capturedContext(scope_, pages), seed_, branch_.revision(), tills_, paymentTerminal_);
            holdAppliedEnvelopes(pages, branch_);
        });
    }

    // The back office's 10 % discount of the first batch, on the branch feed, and the Main told to read it.
    void discountFirstBatch() {
        const std::int64_t revision = branch_.appendChange(pharmacyLotDiscount(), kPharmacyDiscount);
        branch_.hint("SYNC_CHANGES");
        ASSERT_TRUE(waitUntil([&] { return branch_.acknowledged() >= revision; })) << "the feed change was not read";
    }

    // The label a report filter button shows, empty while it is not shown.
    QString filterLabel(const QString& key) const {
        auto* button = visible<FilterButton>(key);
        return button ? button->label() : QString();
    }
    // Picks a closing shift time and waits until the field shows it, as a person would before going on.
    void pick(const QString& key, QTime time) {
        ASSERT_NO_FATAL_FAILURE(click(key));
        ASSERT_TRUE(waitUntil([] { return activeTimeEdit() != nullptr; }));
        activeTimeEdit()->setTime(time);
        qobject_cast<QDialog*>(activeTimeEdit()->window())->accept();
        const QString label = shiftTimeText(time.toString(QStringLiteral("HH:mm")));
        ASSERT_TRUE(waitUntil([&] { return filterLabel(key) == label; })) << label.toStdString();
    }
    static QTimeEdit* activeTimeEdit() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->objectName() == QStringLiteral("shift-time-picker")) return top->findChild<QTimeEdit*>();
        }
        return nullptr;
    }


    void wedgeScan(const QString& code) { ASSERT_TRUE(driver().wedgeScan(code)) << code.toStdString(); }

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

    // The chips of the window's bar, outside the counter when it shows.
    QStringList barChips() const {
        QStringList chips;
        for (StatusChip* chip : app_->window()->findChildren<StatusChip*>()) {
            if (chip->isVisible() && (counterScreen() == nullptr || !counterScreen()->isAncestorOf(chip))) {
                chips << chip->label()->text();
            }
        }
        return chips;
    }
    CounterScreen* counterScreen() const { return app_->window()->findChild<CounterScreen*>(); }

    // The counter's busy bar is gone: its last step has ended.
    void counterSettles() {
        // The counter's own flag decides, not only the bar: the next step starts from a settled view.
        ASSERT_TRUE(waitUntil([this] {
            return counterScreen() != nullptr && !counterScreen()->state().controller().busy() &&
                   !shown(QStringLiteral("counter-busy"));
        })) << "the counter stays busy";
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

    // The texts of the catalogue row's cell or part under this key, as its table draws them.
    QString catalogueText(const QString& key) const {
        auto* table = visible<TvRowsTable>(QStringLiteral("counter-catalogue-table"));
        for (int row = 0; table != nullptr && row < table->model().rowCount(); ++row)
            if (QString text = table->model().textOf(row, key); !text.isEmpty()) return text;
        return {};
    }
    // Every catalogue row's words, as assistive technology reads them.
    QString catalogueRows() const {
        auto* table = visible<TvRowsTable>(QStringLiteral("counter-catalogue-table"));
        QStringList rows;
        for (int row = 0; table != nullptr && row < table->model().rowCount(); ++row)
            rows << table->model().data(table->model().index(row), Qt::DisplayRole).toString();
        return rows.join(QLatin1Char('\n'));
    }

    MainAuthController& main() const { return app_->mainController(); }
    // The Main's failure as its page words it in English, or "none".
    std::string failureWords() const {
        const std::optional<Words> words = main().localizedFailure();
        return words ? words->en.toStdString() : std::string("none");
    }
    bool enabled(const char* key) const {
        QWidget* button = visible(QString::fromUtf8(key));
        return button != nullptr && button->isEnabled();
    }


    // A new customer of the counter's order, its order type not chosen yet.
    void newCustomer() {
        const auto before = customers_.created();
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("counter-new-customer")));
        ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("customer-form-name"), QStringLiteral("Mona Adel")));
        ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("customer-form-phone"), QStringLiteral("01001234567")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("customer-form-save")));
        ASSERT_TRUE(waitUntil([this, before] { return customers_.created() == before + 1 && !shown(QStringLiteral("customer-form-dialog")); }));
        // The cloud made the customer; the counter has chosen it once it offers to change its phone and ID.
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-change-customer")); }))
            << "the new customer was not chosen";
    }

    // A new customer of the counter's order, picking up in the shop.
    void newCustomerPickingUp() {
        ASSERT_NO_FATAL_FAILURE(newCustomer());
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("order-type-PICK_UP")));
    }

    // An order of `boxes` boxes of the scanned product for a new customer picking up, on one line.
    void orderOfBoxes(int boxes) {
        app_->router().go(QStringLiteral("/main/sale"));
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-search")); })) << "the counter did not load";
        ASSERT_NO_FATAL_FAILURE(counterSettles());
        ASSERT_NO_FATAL_FAILURE(newCustomerPickingUp());
        ASSERT_NO_FATAL_FAILURE(counterSettles());
        ASSERT_NO_FATAL_FAILURE(wedgeScan(QString::fromStdString(kGtin)));
        const QString unit = QStringLiteral("counter-unit-") + QString::fromStdString(kBox);
        ASSERT_TRUE(waitUntil([&] { return shown(unit); })) << noticeText().toStdString();
        ASSERT_NO_FATAL_FAILURE(click(unit));
        ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("counter-quantity"), QString::number(boxes)));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("counter-save-line")));
        ASSERT_TRUE(waitUntil([this] { return orderLines().size() == 1; })) << "no line was added";
        ASSERT_NO_FATAL_FAILURE(counterSettles());
    }

    // That order, approved.
    void approvedOrderOfBoxes(int boxes) {
        ASSERT_NO_FATAL_FAILURE(orderOfBoxes(boxes));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("counter-approve")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("counter-approve-confirm")));
        ASSERT_TRUE(waitUntil([this] { return !reviewRows().empty(); })) << "the order was not approved";
        ASSERT_NO_FATAL_FAILURE(counterSettles());
    }

    // The approved order's whole total put on cash in the payment sheet, typed as the screen shows money: two decimals.
    void fillCashPayment() {
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("counter-take-payment")));
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("payment-amount-0")); }));
        auto* method = visible<QComboBox>(QStringLiteral("payment-method-0"));
        ASSERT_NE(method, nullptr);
        method->setCurrentIndex(method->findText(QStringLiteral("Cash")));
        const std::string total = counterScreen()->state().view()->order->grandTotal().value_or("");
        ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("payment-amount-0"), QString::fromStdString(total.substr(0, total.find('.') + 3))));
    }

    // That payment, reviewed and confirmed.
    void payInCash() {
        ASSERT_NO_FATAL_FAILURE(fillCashPayment());
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("payment-review")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("payment-summary-confirm")));
    }

    // One box of the scanned product sold to a new customer and paid in cash at the counter.
    void sellOneBoxPaidInCash() {
        ASSERT_NO_FATAL_FAILURE(approvedOrderOfBoxes(1));
        ASSERT_NO_FATAL_FAILURE(payInCash());
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-paid")); })) << "the order was not paid";
        ASSERT_NO_FATAL_FAILURE(counterSettles());
    }

    // The receipt printer is the network one on this computer.
    void choosePrinter() {
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("main-open-printer")));
        ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("printer-lan-address"), printer_.address()));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("printer-lan-use")));
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("printer-") + printer_.address()); }));
        // Closed by its own button, as a person closes it.
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("printer-close")));
        ASSERT_TRUE(waitUntil([this] { return !shown(QStringLiteral("printer-close")); }));
    }

    // Signs the Main in through its page and installs the pharmacy the cloud serves.
    void signInAndInstall() {
        app_->router().go(QStringLiteral("/main"));
        ASSERT_NO_FATAL_FAILURE(submitMainSignIn());
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-full-sync")) && !main().busy(); }));
        ASSERT_NE(main().runtime(), nullptr);

        // The first setup installs the pharmacy the cloud serves.
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("main-bootstrap")));
        ASSERT_TRUE(waitUntil([this] { return !main().busy() && main().snapshot() && main().snapshot()->bootstrapReady; }))
            << "the checkpoint was not installed";
        EXPECT_EQ(main().snapshot()->error, nullptr);
        EXPECT_TRUE(main().snapshot()->businessDay.has_value()) << "the served day is open";
    }

    SeededMainDatabase seed_ = seededPharmacy();
    // The Main's tills in its checkpoint, and the one that takes the branch's payments.
    std::vector<Json> tills_;
    std::optional<std::string> paymentTerminal_;
    MainStoreScope scope_ = SeededMainDatabase::scope();
    FakeBranchService branch_{cloud_, scope_, FakeMainLogin::kToken};
    FakeMainLogin login_{cloud_, scope_, "till one"};
    FakeFullSyncService fullSync_{cloud_, scope_, login_.sessionId(), FakeMainLogin::kToken};
    FakeProductService products_{cloud_, scope_, FakeMainLogin::kToken};
    FakeCustomerService customers_{cloud_, scope_, FakeMainLogin::kToken};
    FakePrinter printer_;
};

}  // namespace tovera::test
