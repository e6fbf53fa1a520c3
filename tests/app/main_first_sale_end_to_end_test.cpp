/*
 * Runs the whole app in its real window against a fake cloud, first as a Main that sells one order
 * alone, then as a Main with two tills under it. The first test follows one order through scan,
 * approval, split payment, close, print and upload, comparing the paper with a receipt rendered
 * from the closed order. The second starts a separate app and window for each till, pairs both
 * with the Main over loopback and passes one order between them. Its fixture prepares terminal
 * records and network settings in SetUp, before an app starts, and a till must be opened before it
 * is paired. Screens change on the event loop, so most steps wait for a visible result before the
 * next one touches the page.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <optional>

#include "app/main_sale_window_fixture.h"
#include "features/counter/counter_payment_actions.h"
#include "features/counter/counter_screen.h"
#include "features/main/main_auth_controller.h"
#include "features/orders/main_orders_screen.h"
#include "features/printing/off_screen_render.h"
#include "features/printing/printed_pictures.h"
#include "features/printing/receipt_document.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/fake_branch_service.h"
#include "support/fake_customer_service.h"
#include "support/fake_full_sync_service.h"
#include "support/fake_main_login.h"
#include "support/fake_printer.h"
#include "support/fake_product_service.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "support/seeded_main_database.h"
#include "support/seeded_pharmacy.h"
#include "support/untimed_transport_clock.h"
#include "support/window_driver.h"
#include "ui/preferences_fixture.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

// A network printer's paper unless its card says otherwise: 58 mm.
constexpr int kPaperDots = 384;
// The sale's window images: the counter's two forms.
constexpr QSize kSaleWide(1100, 760);
constexpr QSize kSaleNarrow(640, 900);

TEST_F(MainFirstSaleEndToEndTest, AMainInstallsItsPharmacyAndSellsOneOrderFromScanToPrintedReceipt) {
    startApp();
    // A fatal assertion inside a helper returns only from that helper, so the wrapper is what
    // stops the test here as well.
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    // Set up, its day open and nothing blocking: the page no longer says selling is unavailable.
    EXPECT_TRUE(waitUntil([this] { return !shown(QStringLiteral("main-sale-blocked")); }));
    EXPECT_FALSE(shown(QStringLiteral("main-blocked-notice")));

    ASSERT_NO_FATAL_FAILURE(choosePrinter());

    // The discount is made before the counter opens, and the price check after the scan depends on
    // it.
    discountFirstBatch();
    app_->router().go(QStringLiteral("/main/sale"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-search")); })) << "the counter did not load";
    EXPECT_FALSE(shown(QStringLiteral("printer-panel")));
    // Fatal, unlike the check above it: no later step could sell from a blocked counter.
    ASSERT_FALSE(shown(QStringLiteral("counter-blocked"))) << textOf(QStringLiteral("counter-blocked")).toStdString();
    counterSettles();
    saveLooks(QStringLiteral("main-sale-empty"), kSaleWide, kSaleNarrow);
    // No "Customer payment": the Main has no such page to open.
    EXPECT_FALSE(shown(QStringLiteral("counter-customer-payment")));

    ASSERT_NO_FATAL_FAILURE(newCustomerPickingUp());
    counterSettles();

    // The scanner reads the code: the order opens, and the row offers the earliest batch at its discounted price.
    wedgeScan(QString::fromStdString(kGtin));
    // Catalogue rows are keyed by stock id and unit id joined with a hyphen; the later batch's
    // button below uses the same form.
    const QString box = QString::fromStdString(kCentralStock + "-" + kBox);
    // The wait asks only for some text and the price is checked apart, so a wrong price fails with
    // the text shown instead of a bare timeout.
    ASSERT_TRUE(waitUntil([&] { return !catalogueText(QStringLiteral("lot-discount-") + box).isEmpty(); }));
    EXPECT_TRUE(catalogueText(QStringLiteral("lot-discount-") + box).startsWith(QStringLiteral("EGP 45.00")))
        << catalogueText(QStringLiteral("lot-discount-") + box).toStdString();
    // The expected year moves with the seeded data: if pharmacyYearsAhead() gives 1, the row must
    // hold Mar 2027.
    EXPECT_TRUE(catalogueRows().contains(QStringLiteral("Mar ") + QString::number(2026 + pharmacyYearsAhead())));
    click(QStringLiteral("counter-unit-") + QString::fromStdString(kBox));
    typeInto(QStringLiteral("counter-quantity"), QStringLiteral("2"));
    click(QStringLiteral("counter-save-line"));
    ASSERT_TRUE(waitUntil([this] { return orderLines().size() == 1; })) << "no line was added";
    counterSettles();
    // The entry is the line's widget key, not its wording, so textOf has to look it up.
    const QString line = orderLines().front();
    // The cashier chose only a unit and a quantity; the batch on the line came from the counter.
    EXPECT_TRUE(textOf(line).contains(QStringLiteral("1001"))) << textOf(line).toStdString();

    // A later batch, read from its GS1 code, must wait while the earlier one is on the shelf.
    wedgeScan(QString::fromStdString("01" + kGtin + "102002"));
    // In the scanned code, 01 introduces the GTIN and 10 the batch, so the ending 102002 names
    // batch 2002. The scan succeeds, and it is choosing that batch's row that gets refused.
    click(QStringLiteral("counter-batch-") + QString::fromStdString(kLaterStock + "-" + kBox));
    ASSERT_TRUE(waitUntil([this] { return noticeText().contains(QStringLiteral("Sell batch 1001 first")); }))
        << noticeText().toStdString();
    // The refusal must leave nothing half done: no quantity field for the later batch, and the
    // order still with its one line.
    EXPECT_FALSE(shown(QStringLiteral("counter-quantity")));
    EXPECT_EQ(orderLines().size(), 1u);
    counterSettles();
    saveLooks(QStringLiteral("main-sale-lines"), kSaleWide, kSaleNarrow);

    // Approve; the review names the lot that was taken.
    click(QStringLiteral("counter-approve"));
    click(QStringLiteral("counter-approve-confirm"));
    ASSERT_TRUE(waitUntil([this] { return !reviewRows().empty(); })) << "the order was not approved";
    counterSettles();
    EXPECT_TRUE(textOf(reviewRows().front()).contains(QStringLiteral("1001"))) << textOf(reviewRows().front()).toStdString();

    // Cash pays 50.00 of it from a 100.00 note, Card the rest.
    click(QStringLiteral("counter-take-payment"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("payment-amount-0")); }));
    saveLooks(QStringLiteral("main-sale-payment"), kSaleWide, kSaleNarrow);
    // The images were taken at two window sizes, so the payment row is awaited again, and its
    // combo box is looked up only after that.
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("payment-amount-0")); }));
    auto* method = visible<QComboBox>(QStringLiteral("payment-method-0"));
    ASSERT_NE(method, nullptr);
    // Chosen by name, so the test does not depend on the order in which the methods are listed.
    method->setCurrentIndex(method->findText(QStringLiteral("Cash")));
    typeInto(QStringLiteral("payment-amount-0"), QStringLiteral("50.00"));
    typeInto(QStringLiteral("payment-received-0"), QStringLiteral("100.00"));
    click(QStringLiteral("payment-add"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("payment-method-1")); }));
    // Nothing is typed into the second row: it must start on Card, and the review takes it as it
    // stands.
    EXPECT_EQ(visible<QComboBox>(QStringLiteral("payment-method-1"))->currentText(), QStringLiteral("Card"));
    click(QStringLiteral("payment-review"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("payment-summary-confirm")); }));
    // The change is 100.00 received less the 50.00 that cash covers, which is 50.00; the part on
    // Card has no share in it.
    const QString summary = textOf(QStringLiteral("payment-summary"));
    EXPECT_TRUE(summary.contains(QStringLiteral("Change to give back")) && summary.contains(QStringLiteral("EGP 50.00")))
        << summary.toStdString();

    // Confirming pays and closes the order, and the receipt prints once.
    click(QStringLiteral("payment-summary-confirm"));
    // The paid page and the print job are awaited together, since either may come first.
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-paid")) && printer_.jobs().size() == 1; }))
        << "the order was not paid, closed and printed";
    counterSettles();
    const CounterView* view = counterScreen()->state().view();
    // Fatal, because the lines below read through both the view and its order.
    ASSERT_TRUE(view != nullptr && view->order);
    EXPECT_EQ(view->order->status(), OrderState::closed);
    // The expected receipt is built from the order the counter now holds and rendered at the
    // printer's width, so the paper is compared with recorded data and not with what the test
    // typed.
    const ReceiptDocument receipt = ReceiptDocument::fromOrder(view->order->order(), QString::fromStdString(view->currency),
                                                               CounterPaymentActions::heading(*view));
    // The note handed over and the change reach the receipt from the payment the Main recorded.
    EXPECT_EQ(receipt.fields().cashReceived, QStringLiteral("100.0000"));
    // Receipt amounts carry four decimals: 100.0000 handed over less 50.0000 taken in cash leaves
    // 50.0000.
    EXPECT_EQ(receipt.change(), QStringLiteral("50.0000"));
    const ReceiptPicture expected = runTask(renderReceipt(receipt, false, kPaperDots));
    const QImage printed = FakePrinter::printedPage(printer_.jobs().front());
    const QImage rendered = printedDots(expected);
    // Compared on its own so that a wrong width or length is reported with both sizes.
    EXPECT_EQ(printed.size(), rendered.size());
    // Images of different pixel formats do not compare equal, so the rendered dots first take the
    // format of the printed page.
    EXPECT_TRUE(printed == rendered.convertToFormat(printed.format())) << "the paper is not the closed order's receipt";
    saveLooks(QStringLiteral("main-sale-paid"), kSaleWide, kSaleNarrow);
    // The receipt on the paid page, its totals, tender and change in view, in every language and theme.
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ASSERT_TRUE(useLook(*preferences_, arabic, dark));
            ASSERT_TRUE(resizeForImage(*window_, QSize(1280, 720)));
            // Looked up afresh in each pass, so no pointer is kept across a change of language,
            // theme or window size.
            QWidget* paper = visible(QStringLiteral("receipt-paper"));
            ASSERT_NE(paper, nullptr);
            auto* barcode = paper->findChild<QWidget*>(QStringLiteral("receipt-barcode"));
            ASSERT_NE(barcode, nullptr);
            // Climbs from the paper to the nearest scroll area and stops there, so outer scroll
            // areas keep their position.
            for (QWidget* up = paper->parentWidget(); up != nullptr; up = up->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(up)) {
                    // With zero margins the scrolling stops as soon as the barcode is in view,
                    // which keeps as much as possible of the receipt above it in the image.
                    area->ensureWidgetVisible(barcode, 0, 0);
                    break;
                }
            }
            EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("main-sale-receipt")));
        }
    }
    // Back to English and light, because the checks below look for English text such as Synced.
    ASSERT_TRUE(useLook(*preferences_, false, false));

    // The sale's commands reach the cloud and the bar says so.
    ASSERT_TRUE(waitUntil([this] { return barChips().contains(QStringLiteral("Synced")); }))
        << barChips().join(QStringLiteral(", ")).toStdString();
    // The paid panel's receipt follows the upload by itself.
    EXPECT_TRUE(waitUntil([this] {
        // Either state counts as uploaded: the receipt may already have moved on to the second
        // when the wait looks.
        return shown(QStringLiteral("receipt-sync-applied")) || shown(QStringLiteral("receipt-sync-incorporated"));
    })) << "the receipt still reads " << textOf(QStringLiteral("counter-paid")).toStdString();
    // Counted again at the end: neither the changes of look nor the upload may print the receipt a
    // second time.
    EXPECT_EQ(printer_.jobs().size(), 1u);
}

// A port on 127.0.0.1 that was free a moment ago, for a TCP server or a UDP socket.
template <typename Socket>
quint16 freeLocalPort() {
    // Binding to port 0 lets the system pick a free port. The socket closes on return, which
    // releases the number for the caller to use; 0 means that none could be bound.
    Socket socket;
    // The two types name these calls differently, and if constexpr compiles only the branch that
    // fits, so the other one need not exist on the type.
    if constexpr (std::is_same_v<Socket, QUdpSocket>) {
        if (!socket.bind(QHostAddress(QHostAddress::LocalHost), 0)) return 0;
        return socket.localPort();
    } else {
        if (!socket.listen(QHostAddress(QHostAddress::LocalHost), 0)) return 0;
        return socket.serverPort();
    }
}

// The same pharmacy with a Secondary and a Payment terminal under the Main,
// each its own app in its own window, all of it on 127.0.0.1.
class MainTillsEndToEndTest : public MainFirstSaleEndToEndTest {
protected:
    // One till's app with what it runs on. Members are destroyed in reverse order, so the
    // preferences and secure store given to the app outlast the window that shows it. A null
    // window means the till was never opened, which TearDown relies on.
    struct Till {
        std::unique_ptr<AppPreferences> preferences;
        MemorySecureStore secure;
        std::unique_ptr<HostWindow> window;
        ToveraApp* app = nullptr;
        std::optional<WindowDriver> driver;
    };

    void SetUp() override {
        MainFirstSaleEndToEndTest::SetUp();
        // Both records differ only in id and role. Each names the Main's own terminal as its
        // main_terminal_id, which places it under this Main.
        for (const auto& [id, role] : {std::pair{kSecondary, "SECONDARY"}, std::pair{kPayment, "PAYMENT"}}) {
            tills_.push_back(Json{{"id", id},
                                  {"pharmacy_id", scope_.pharmacyId()},
                                  {"branch_id", scope_.branchId()},
                                  {"status", "ACTIVE"},
                                  {"role", role},
                                  {"main_terminal_id", scope_.terminalId()}});
        }
        paymentTerminal_ = kPayment;
        discoveryPort_ = freeLocalPort<QUdpSocket>();
        // Zero is the helper's sign of failure, and neither announcing nor listening could work
        // with it.
        ASSERT_NE(discoveryPort_, 0);
        // The announcer's target port and the discovery port must stay the same number: an
        // announcement sent to loopback is heard only by an app listening on that port. Every till
        // is given these same settings.
        lan_ = ToveraAppInputs::Lan{
            .hostAddress = QHostAddress(QHostAddress::LocalHost),
            .announcer = {.bindAddress = QHostAddress(QHostAddress::LocalHost),
                          .targetPort = discoveryPort_,
                          .targets = [] { return std::vector<QHostAddress>{QHostAddress(QHostAddress::LocalHost)}; }},
            .discoveryAddress = QHostAddress(QHostAddress::LocalHost),
            .discoveryPort = discoveryPort_,
        };
    }
    // The tills go before the base fixture is torn down, because their apps still use its fake
    // cloud and update settings. Each app finishes shutting down before its window is destroyed,
    // and a till that a failed test never opened is skipped.
    void TearDown() override {
        for (Till* till : {&secondary_, &payment_}) {
            if (!till->window) continue;
            runTask(till->app->shutDown());
            till->window.reset();
        }
        // Delivers pending deleteLater calls now, while the objects of the base fixture still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainFirstSaleEndToEndTest::TearDown();
    }

    // The app of another computer, opened on its till page.
    void openTill(Till& till, const QString& folder, const QString& location) {
        // Preferences and application data both live under the till's own folder, so two apps in
        // one process do not share files.
        till.preferences = AppPreferences::load(std::make_unique<PreferencesStore>(path(folder + "/preferences.json")));
        till.window = std::make_unique<HostWindow>();
        till.window->open(QStringLiteral("Tovera POS"), QPoint(10, 10), QSize(1280, 720));
        till.app = new ToveraApp(ToveraAppInputs{
            .preferences = *till.preferences,
            .updates = *updates_,
            .secureStore = till.secure,
            .apiOrigin = cloud_.origin(),
            .applicationSupport = path(folder),
            .cloud = untimedCloudSettings(cloud_.clientTls()),
            .lan = lan_,
        });
        till.window->setContent(till.app);
        // The driver is bound to this window, so a scan sent through it goes to this till and not
        // to the Main.
        till.driver.emplace(till.window.get());
        till.app->router().go(location);
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("till-pair")); })) << "no pairing page";
    }

    // The Main shows a code for the terminal; the till types the Main's address and the code.
    void pair(Till& till, const std::string& terminalId) {
        const QString id = QString::fromStdString(terminalId);
        // The code button is on the Main's tills page, so the Main must be showing that page, and
        // port_ must already hold the port it serves on.
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("tills-code-") + id));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("tills-code-value-") + id); })) << "no code shown";
        const QString code = textOf(QStringLiteral("tills-code-value-") + id);
        ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("till-main-address"), QStringLiteral("127.0.0.1:") + QString::number(port_)));
        ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("till-code"), code));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("till-pair")));
        // The wait ends on success or refusal, so a refused code fails at once with the problem
        // shown and not after a timeout.
        ASSERT_TRUE(waitUntil([&] { return tillCounter(till) != nullptr || shown(QStringLiteral("till-pair-problem")); }));
        ASSERT_FALSE(shown(QStringLiteral("till-pair-problem"))) << textOf(QStringLiteral("till-pair-problem")).toStdString();
        // A text saying Not Connected would also contain Connected, so the word Not has to be
        // absent too.
        ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("tills-state-") + id).contains(QStringLiteral("Connected")) &&
                                           !textOf(QStringLiteral("tills-state-") + id).contains(QStringLiteral("Not")); }))
            << textOf(QStringLiteral("tills-state-") + id).toStdString();
    }

    // A click on the till's own control, where another window shows the same key.
    void clickIn(const Till& till, const QString& key) {
        // Searches only this till's window and passes over hidden or disabled widgets with the
        // same key. It is run again after the wait to get the widget to click.
        auto enabled = [&]() -> QWidget* {
            for (auto* widget : till.window->findChildren<QWidget*>(key)) {
                if (widget->isVisible() && widget->isEnabled()) return widget;
            }
            return nullptr;
        };
        ASSERT_TRUE(waitUntil([&] { return enabled() != nullptr; })) << key.toStdString();
        QWidget* target = enabled();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
    }
    // Null until the till shows its counter, which pair uses as the sign that pairing succeeded.
    static CounterScreen* tillCounter(const Till& till) { return till.window->findChild<CounterScreen*>(); }
    // Null while there is no counter or it has no view yet, so callers that may run early must
    // check it.
    static const CounterView* tillView(const Till& till) {
        CounterScreen* screen = tillCounter(till);
        return screen != nullptr ? screen->state().view() : nullptr;
    }
    void tillSettles(const Till& till) {
        ASSERT_TRUE(waitUntil([&] {
            CounterScreen* screen = tillCounter(till);
            auto* busy = screen != nullptr ? screen->findChild<QWidget*>(QStringLiteral("counter-busy")) : nullptr;
            // A missing counter counts as busy, while a missing or hidden busy mark counts as
            // idle.
            return screen != nullptr && (busy == nullptr || !busy->isVisible());
        })) << "the till stays busy";
    }
    // A line of the scanned product in `unit`.
    void sellOne(Till& till, const std::string& unit, std::size_t lines) {
        // The last parameter is the number of lines the order must have afterwards, not how many
        // to add: 1 for the first sale and 2 for the second.
        ASSERT_TRUE(till.driver->wedgeScan(QString::fromStdString(kGtin)));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("counter-unit-") + QString::fromStdString(unit)); }))
            << noticeText().toStdString();
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("counter-unit-") + QString::fromStdString(unit)));
        ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("counter-quantity"), QStringLiteral("1")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("counter-save-line")));
        // The view and its order are tested first, since either may be absent until the first line
        // is saved.
        ASSERT_TRUE(waitUntil([&] { return tillView(till) && tillView(till)->order && tillView(till)->order->lines().size() == lines; }))
            << "no line was added";
        tillSettles(till);
    }

    inline static const std::string kSecondary = countedId(0xd, 1);
    inline static const std::string kPayment = countedId(0xd, 2);
    quint16 discoveryPort_ = 0;
    // Stays 0 until the test picks the port the Main serves on; pair builds the address from it.
    quint16 port_ = 0;
    Till secondary_;
    Till payment_;
};

TEST_F(MainTillsEndToEndTest, ASecondaryTillSellsAndAPaymentTillClosesTheOrderThroughTheMain) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());

    // The Main serves its tills on a port of its own.
    app_->router().go(QStringLiteral("/main/tills"));
    // Taken just before use, since the number is free only as long as nothing else binds it.
    port_ = freeLocalPort<QTcpServer>();
    ASSERT_NE(port_, 0);
    typeInto(QStringLiteral("tills-port"), QString::number(port_));
    click(QStringLiteral("tills-serve"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("tills-address")); })) << "the Main does not serve";

    // The Secondary till pairs and sells a two-line order, then approves it.
    ASSERT_NO_FATAL_FAILURE(openTill(secondary_, QStringLiteral("secondary"), QStringLiteral("/secondary")));
    // The Main's announcement reaches the till, which offers its address.
    ASSERT_TRUE(waitUntil([this] {
        // Only the port is compared. It was picked for this run, so an address that ends in it
        // comes from this Main.
        return visible<QLineEdit>(QStringLiteral("till-main-address"))->text().endsWith(u':' + QString::number(port_));
    })) << "the till did not hear the Main";
    // The Main is still on its tills page, where pair reads the code and the connection state.
    ASSERT_NO_FATAL_FAILURE(pair(secondary_, kSecondary));
    tillSettles(secondary_);
    ASSERT_NO_FATAL_FAILURE(newCustomerPickingUp());
    tillSettles(secondary_);
    ASSERT_NO_FATAL_FAILURE(sellOne(secondary_, kBox, 1));
    // The same product again in another unit: the order must grow to two lines and not merge them
    // into one.
    ASSERT_NO_FATAL_FAILURE(sellOne(secondary_, kStrip, 2));
    // Kept to find the same order again on the Payment till and in the Main's list.
    const std::string orderId = *tillView(secondary_)->order->orderId();
    click(QStringLiteral("counter-approve"));
    click(QStringLiteral("counter-approve-confirm"));
    // Both states are past approval, so the wait accepts whichever the till shows.
    ASSERT_TRUE(waitUntil([&] { return tillView(secondary_)->order->status() == OrderState::paymentPending ||
                                       tillView(secondary_)->order->status() == OrderState::approved; }))
        << "the order was not approved";

    // The Payment till pairs, takes the whole total in cash and closes the order.
    ASSERT_NO_FATAL_FAILURE(openTill(payment_, QStringLiteral("payment"), QStringLiteral("/payment")));
    ASSERT_NO_FATAL_FAILURE(pair(payment_, kPayment));
    click(QStringLiteral("payment-order-") + QString::fromStdString(orderId));
    click(QStringLiteral("counter-take-payment"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("payment-amount-0")); }));
    auto* method = visible<QComboBox>(QStringLiteral("payment-method-0"));
    ASSERT_NE(method, nullptr);
    method->setCurrentIndex(method->findText(QStringLiteral("Cash")));
    // Typed as the screen shows money: two decimals.
    const std::string total = *tillView(payment_)->order->grandTotal();
    // Keeps the text up to two digits after the point: in 123.4500 the point is at index 3, so the
    // first 6 characters, 123.45, are typed.
    typeInto(QStringLiteral("payment-amount-0"), QString::fromStdString(total.substr(0, total.find('.') + 3)));
    click(QStringLiteral("payment-review"));
    click(QStringLiteral("payment-summary-confirm"));
    // The cash covers the order, so it closes too.
    ASSERT_TRUE(waitUntil([&] { return tillView(payment_)->order->status() == OrderState::closed; }))
        << "the order was not closed";

    // The Main's orders list it closed, and Open in Sale takes it to the sale page.
    app_->router().go(QStringLiteral("/main/orders"));
    // False while the page is not built or the order is not listed yet, so the wait simply tries
    // again; once the order is found, its status alone decides.
    auto listedClosed = [&] {
        auto* orders = app_->window()->findChild<MainOrdersView*>();
        if (orders == nullptr) return false;
        for (std::size_t row = 0; row < orders->shown().rows().size(); ++row) {
            const CounterOrder& order = orders->shown().order(row);
            if (order.orderId() == orderId) return order.status() == OrderState::closed;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(listedClosed)) << "the Main does not list the order closed";
    // One row only: an order sold on one till and paid on another must not be listed twice.
    EXPECT_EQ(app_->window()->findChild<MainOrdersView*>()->shown().rows().size(), 1u);
    click(QStringLiteral("orders-open-in-sale"));
    ASSERT_TRUE(waitUntil([this] { return app_->router().location() == QStringLiteral("/main/sale"); }));
    // The page changes before the order has to be loaded, so the view and its order are checked
    // before the id is compared.
    ASSERT_TRUE(waitUntil([&] { return counterScreen() && counterScreen()->state().view() &&
                                       counterScreen()->state().view()->order &&
                                       counterScreen()->state().view()->order->orderId() == orderId; }));

    // Disconnect on the Main ends the Secondary's session: its next request is refused.
    app_->router().go(QStringLiteral("/main/tills"));
    click(QStringLiteral("tills-disconnect-") + QString::fromStdString(kSecondary));
    // The Payment till has a counter open too, so the click is tied to the Secondary's window. The
    // refresh makes the request that meets the ended session.
    clickIn(secondary_, QStringLiteral("counter-refresh"));
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("till-paused")).contains(QStringLiteral("Your session on Main ended.")); }))
        << textOf(QStringLiteral("till-paused")).toStdString();
}

}  // namespace
}  // namespace tovera::test
