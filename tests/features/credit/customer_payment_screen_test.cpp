/*
 * Drives the customer payment screen against an in-memory backend and checks what the cashier sees
 * and what reaches the backend. open() builds the screen and waits for a read; a test then picks a
 * customer, types amounts and presses Save, and the returned record drives the status chip, the
 * receipt and a second read. The backend is shared between test and screen, so changing its page,
 * status or failures between two steps decides what the next read or save meets. Printer and look
 * are set before open(). Two tests skip the screen and call the amount parser and the receipt
 * builder directly.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "features/credit/customer_payment_receipt.h"
#include "features/credit/customer_payment_screen.h"
#include "features/printing/paper_widgets.h"
#include "protocol/core/exact_values.h"
#include "support/event_loop_wait.h"
#include "support/screen_images.h"
#include "support/screen_presses.h"
#include "support/wheel_turn.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera {
namespace {

// Lets the tests write money as decimal text and compare it in the integer form that accounts and
// payments hold.
BigInteger units(const char* text) { return ExactDecimal::parseUnits(text, 4, 19); }

// givesChange is the difference that matters to the screen: with it the cash received field is
// shown and its text is sent, without it the save carries no received amount.
PaymentMethodRef method(const char* id, const char* name, bool givesChange) {
    return *PaymentMethodRef::tryParse(
        {{"id", id}, {"name", name}, {"kind", "IMMEDIATE_DISBURSEMENT"}, {"gives_change", givesChange}});
}

// The Main as the page reads it: what it was told to hold, and the saves it was asked for.
class StubBackend final : public CustomerPaymentBackend {
public:
    // Counts the read before it can fail, so a test can wait on reads even when the read throws.
    // The page is copied, so a later change to it reaches the screen only through another read.
    QCoro::Task<CustomerPaymentPage> read() override {
        ++reads;
        if (readFailure) throw std::runtime_error("storage");
        CustomerPaymentPage shown = page;
        co_return shown;
    }
    QCoro::Task<CustomerPaymentRecord> save(std::string amount, CustomerPaymentAccount account, PaymentMethodRef by,
                                            std::optional<std::string> received, std::string requestId) override {
        saves.push_back({amount, account.id, by.id(), received.value_or("<none>"), requestId});
        if (refusal) throw *refusal;
        // Numbers follow the count of saves, so the first record is p-1 with CP-2026-00001. The
        // amount is still the typed text, for instance "1,500.00", and has to be one that
        // typedPaymentAmount accepts.
        CustomerPaymentRecord record{.id = "p-" + std::to_string(saves.size()),
                                     .number = "CP-2026-0000" + std::to_string(saves.size()),
                                     .customerName = account.name,
                                     .methodName = by.name(),
                                     .amount = *typedPaymentAmount(QString::fromStdString(amount)),
                                     .balanceBefore = account.account.balanceNow(),
                                     .status = status};
        if (received) record.received = units(received->c_str());
        co_return record;
    }

    CustomerPaymentPage page;
    // Can be switched on after open() so that the first read succeeds and only the one after the
    // save fails.
    bool readFailure = false;
    // While set, every save throws a copy of it and no record is returned.
    std::optional<CustomerPaymentRefused> refusal;
    // Copied into each new record. Left empty, the payment shows as waiting to sync; "APPLIED"
    // shows it as synced.
    std::optional<std::string> status;
    int reads = 0;
    // One entry per attempt, in the order amount, account id, method id, cash received, request
    // id. Tests index into it, so [1][3] is the cash received of the second save.
    std::vector<std::vector<std::string>> saves;
};

class CustomerPaymentScreenTest : public ::testing::Test {
protected:
    // One account and two methods, Cash at index 0 with change and Card at index 1 without.
    // choose() calls use these indexes. Tests that need another page edit it before open().
    void SetUp() override {
        backend_->page = {.currency = "EGP",
                          .pharmacyName = "Nile Pharmacy",
                          .syncedTime = "14:30",
                          .accounts = {{.account = {.customerId = "c-1", .limit = units("2000"), .balance = units("500")},
                                        .id = "c-1",
                                        .name = "Mona Adel",
                                        .phone = "01012345678"}},
                          .methods = {method("m-cash", "Cash", true), method("m-card", "Card", false)}};
    }
    // The look is one instance shared by the whole process, so a test that ends in Arabic or dark
    // would pass that on to the next. The screen is destroyed first and never sees the reset.
    void TearDown() override {
        screen_.reset();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }

    // May be called again within a test: the new screen replaces the old one, while the backend
    // with its read count and the request numbers carry on.
    void open(QSize size = {1280, 800}) {
        screen_ = std::make_unique<CustomerPaymentScreen>(
            backend_, [this] { return "request-" + std::to_string(++ids_); }, [this] { ++cancels_; },
            printer_);
        screen_->resize(size);
        screen_->show();
        ASSERT_TRUE(test::waitUntil([this] { return backend_->reads > 0; }));
        settle();
    }
    // Handling one event can post another, so a single pass may not be enough. It only handles
    // what is already queued and does not wait, which is why results of a save are awaited with
    // waitUntil first.
    static void settle() {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
    // Looks up by object name and gives null when the name is absent or the widget is not a T.
    template <class T = QWidget>
    T* find(const QString& key) const {
        return screen_->findChild<T*>(key);
    }
    // A widget that does not exist counts as not shown, so a false answer covers both hidden and
    // absent.
    bool shows(const QString& key) const {
        QWidget* widget = find(key);
        return widget != nullptr && widget->isVisibleTo(screen_.get());
    }
    void choose(const QString& key, int index) {
        auto* box = find<QComboBox>(key);
        ASSERT_NE(box, nullptr);
        box->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand. It also arrives when the index was already current, as
        // with the first method.
        emit box->activated(index);
        settle();
    }
    void press(const QString& key) {
        auto* button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        // click() does nothing on a disabled button, so a press has an effect only where the
        // cashier's would.
        button->click();
        settle();
    }

    std::shared_ptr<StubBackend> backend_ = std::make_shared<StubBackend>();
    // Yields a null printer, meaning none is set up. It is handed over when the screen is built,
    // so a test replaces it before open().
    CustomerPaymentScreen::Printer printer_ = []() -> QCoro::Task<ReceiptPrinter*> { co_return nullptr; };
    std::unique_ptr<CustomerPaymentScreen> screen_;
    // Makes the request ids predictable: the first is request-1, the next request-2.
    int ids_ = 0;
    int cancels_ = 0;
};

// nullopt marks text that must be refused. Commas and outer spaces are dropped, so "1,500.00"
// reads as 1500.0000. Zero, negatives, a fifth decimal and a sixteenth whole digit are refused,
// while 0.0001 and fifteen whole digits still pass.
TEST_F(CustomerPaymentScreenTest, TypedAmountsFollowTheMainsRule) {
    const std::vector<std::pair<const char*, std::optional<const char*>>> cases{
        {"1,500.00", "1500.0000"}, {"  1500  ", "1500.0000"}, {"0.0001", "0.0001"}, {"0", std::nullopt},
        {"0.00", std::nullopt},     {"-5", std::nullopt},        {"1.23456", std::nullopt},
        {"abc", std::nullopt},      {"1234567890123456", std::nullopt}, {"123456789012345", "123456789012345.0000"}};
    for (const auto& [typed, read] : cases) {
        const std::optional<BigInteger> amount = typedPaymentAmount(QString::fromLatin1(typed));
        // Both sides become optional text, so a refusal equals only a refusal and a mismatch
        // prints readable amounts.
        EXPECT_EQ(amount ? std::optional(moneyText(*amount)) : std::nullopt,
                  read ? std::optional(std::string(*read)) : std::nullopt)
            << typed;
    }
}

TEST_F(CustomerPaymentScreenTest, AnOfflinePaymentIsSavedPrintedOnScreenAndWaitsToSync) {
    open();
    choose(QStringLiteral("customer-payment-customer"), 0);
    EXPECT_TRUE(shows(QStringLiteral("customer-payment-received"))) << "cash gives change";
    find<QLineEdit>(QStringLiteral("customer-payment-amount"))->setText(QStringLiteral(" 1,500.00 "));
    find<QLineEdit>(QStringLiteral("customer-payment-received"))->setText(QStringLiteral("2000"));
    settle();
    press(QStringLiteral("customer-payment-save"));
    ASSERT_TRUE(test::waitUntil([this] { return screen_->saved().has_value(); }));
    settle();
    ASSERT_EQ(backend_->saves.size(), 1U);
    // The outer spaces are gone but the comma is still there: the screen passes on the trimmed
    // text, not a parsed number.
    EXPECT_EQ(backend_->saves[0], (std::vector<std::string>{"1,500.00", "c-1", "m-cash", "2000", "request-1"}));
    auto* chip = find<StatusChip>(QStringLiteral("customer-payment-state"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->label()->text(), QStringLiteral("Saved on Main · waiting to sync"));
    EXPECT_EQ(chip->tone(), TvTone::warn);
    EXPECT_TRUE(shows(QStringLiteral("customer-payment-print-notice"))) << "no printer: the receipt is on screen";
    EXPECT_TRUE(test::waitUntil([this] { return backend_->reads == 2; })) << "read again after the save";
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("customer-payment-amount"))->isEnabled());
    EXPECT_TRUE(shows(QStringLiteral("customer-payment-next")));
    EXPECT_TRUE(test::saveScreenImage(screen_.get(), QStringLiteral("main-customer-payment"), QStringLiteral("saved")));

    // Next payment unlocks the form and empties the amount but keeps the customer, so the second
    // payment below needs only an amount and a method.
    press(QStringLiteral("customer-payment-next"));
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("customer-payment-amount"))->text().isEmpty());
    EXPECT_EQ(find<QComboBox>(QStringLiteral("customer-payment-customer"))->currentIndex(), 0)
        << "the customer stays " << find<QComboBox>(QStringLiteral("customer-payment-customer"))->count() << " " << backend_->reads;
    find<QLineEdit>(QStringLiteral("customer-payment-amount"))->setText(QStringLiteral("10"));
    choose(QStringLiteral("customer-payment-method"), 1);
    // Set only now, so the first payment was waiting and this one comes back already applied.
    backend_->status = "APPLIED";
    press(QStringLiteral("customer-payment-save"));
    ASSERT_TRUE(test::waitUntil([this] { return backend_->saves.size() == 2 && screen_->saved(); }));
    settle();
    EXPECT_EQ(backend_->saves[1][3], "<none>") << "only a method giving change sends cash received";
    EXPECT_EQ(backend_->saves[1][4], "request-2") << "every save is a new command";
    EXPECT_EQ(find<StatusChip>(QStringLiteral("customer-payment-state"))->label()->text(), QStringLiteral("Synced"));
}

// The press of Save brings the no-printer notice and, on the read after it, the payment's own figure line:
// neither may move what stands under the pointer, where Next payment takes Save's place.
TEST_F(CustomerPaymentScreenTest, SavingLeavesNextPaymentUnderThePointerAndItsNoticeUnderTheButtons) {
    // Save and Next payment need not share a parent, so both rectangles are mapped to the screen
    // before they are compared.
    const auto placed = [this](const QWidget* widget) { return QRect(widget->mapTo(screen_.get(), QPoint()), widget->size()); };
    for (const auto& [language, dark] : {std::pair{"en", false}, std::pair{"ar", true}}) {
        SCOPED_TRACE(language);
        ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), dark);
        // The backend outlives the first pass, which leaves 150 here. Without the reset the second
        // pass would open with the figure line already showing, and nothing would be left to
        // appear after the save.
        backend_->page.accounts.front().account.unsyncedPayments = 0;
        open();
        choose(QStringLiteral("customer-payment-customer"), 0);
        find<QLineEdit>(QStringLiteral("customer-payment-amount"))->setText(QStringLiteral("150"));
        find<QLineEdit>(QStringLiteral("customer-payment-received"))->setText(QStringLiteral("200"));
        settle();
        ASSERT_FALSE(shows(QStringLiteral("customer-payment-unsynced-payments")));
        // Changed after the screen has read its page, so the new line can only come from the read
        // that follows the save.
        backend_->page.accounts.front().account.unsyncedPayments = units("150");
        auto* save = find<QAbstractButton>(QStringLiteral("customer-payment-save"));
        ASSERT_NE(save, nullptr);
        // Measured before the click, because afterwards Next payment stands here instead.
        const QRect pressed = placed(save);
        const QPoint point = pressed.center();
        // The count runs on through both passes, so the wait is for one read more than now rather
        // than for a fixed number.
        const int reads = backend_->reads;
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
        ASSERT_TRUE(test::waitUntil([&] { return screen_->saved().has_value() && backend_->reads == reads + 1; }));
        settle();
        ASSERT_TRUE(shows(QStringLiteral("customer-payment-print-notice")));
        EXPECT_TRUE(shows(QStringLiteral("customer-payment-unsynced-payments"))) << "the read after the save";
        const QRect next = placed(find<QWidget>(QStringLiteral("customer-payment-next")));
        // Checks both edges and the middle, at the height of the click. QRect::right() is the last
        // pixel inside, so a Save 100 wide starting at 20 is tested at 20 and 119. Next payment
        // may be larger but not narrower or shifted.
        for (const int x : {pressed.left(), point.x(), pressed.right()}) {
            EXPECT_TRUE(next.contains(QPoint(x, point.y()))) << "Next payment covers Save's place at " << x;
        }
        EXPECT_TRUE(test::placesKeptUnderPress(*screen_));
        EXPECT_GT(placed(find<QWidget>(QStringLiteral("customer-payment-print-notice"))).top(), next.bottom());
        EXPECT_TRUE(test::saveScreenImage(screen_.get(), QStringLiteral("main-customer-payment"), QStringLiteral("saved-no-printer")));
    }
}

// The look's wheel guard holds in the credit forms as in every other.
TEST_F(CustomerPaymentScreenTest, AWheelOverAClosedBoxOfTheFormChangesNothing) {
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    // With a single customer the box would have no other entry to move to, and the test would pass
    // whatever the wheel did.
    CustomerPaymentAccount second = backend_->page.accounts.front();
    second.id = "c-2";
    second.name = "Sara Adel";
    backend_->page.accounts.push_back(second);
    open();
    choose(QStringLiteral("customer-payment-customer"), 0);
    // Focus is put in the amount field so that neither box holds it; the loop asserts this before
    // turning the wheel.
    find<QLineEdit>(QStringLiteral("customer-payment-amount"))->setFocus(Qt::TabFocusReason);
    for (const QString& key : {QStringLiteral("customer-payment-customer"), QStringLiteral("customer-payment-method")}) {
        SCOPED_TRACE(key.toStdString());
        auto* box = find<QComboBox>(key);
        ASSERT_NE(box, nullptr);
        ASSERT_FALSE(box->hasFocus());
        const int before = box->currentIndex();
        EXPECT_FALSE(test::turnWheelOver(*box));
        EXPECT_FALSE(test::turnWheelOver(*box, 120));
        EXPECT_EQ(box->currentIndex(), before);
    }
}

// Save can still be pressed with nobody to choose. The amount of 10 is valid, so only the customer
// is reported, and nothing is sent to the backend.
TEST_F(CustomerPaymentScreenTest, WithoutASnapshotNobodyIsListedAndSaveOnlyAsksForTheCustomer) {
    backend_->page.syncedTime.reset();
    backend_->page.accounts.clear();
    open();
    EXPECT_TRUE(shows(QStringLiteral("customer-payment-no-snapshot")));
    find<QLineEdit>(QStringLiteral("customer-payment-amount"))->setText(QStringLiteral("10"));
    press(QStringLiteral("customer-payment-save"));
    EXPECT_TRUE(shows(QStringLiteral("customer-payment-customer-error")));
    EXPECT_FALSE(shows(QStringLiteral("customer-payment-amount-error")));
    EXPECT_TRUE(backend_->saves.empty());
}

// After a refusal nothing has been recorded, so the form has to be usable again, with the typed
// 100 still there to correct.
TEST_F(CustomerPaymentScreenTest, ARefusalShowsItsOwnWordsAndTheFormOpensAgain) {
    backend_->refusal = CustomerPaymentRefused("Cash received is less than the amount.", "النقد المستلم أقل من المبلغ.");
    open();
    choose(QStringLiteral("customer-payment-customer"), 0);
    find<QLineEdit>(QStringLiteral("customer-payment-amount"))->setText(QStringLiteral("100"));
    find<QLineEdit>(QStringLiteral("customer-payment-received"))->setText(QStringLiteral("50"));
    press(QStringLiteral("customer-payment-save"));
    ASSERT_TRUE(test::waitUntil([this] { return shows(QStringLiteral("customer-payment-failure")); }));
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("customer-payment-amount"))->isEnabled());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("customer-payment-amount"))->text(), QStringLiteral("100"));
    // Searches only inside the failure notice, so the same words elsewhere on the screen would not
    // count.
    const auto texts = find(QStringLiteral("customer-payment-failure"))->findChildren<TextView*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const TextView* text) {
        return text->text() == QStringLiteral("Cash received is less than the amount.");
    }));
}

// Once the Main has recorded the payment, no failure after it may open the
// form again: the next press would record a second payment.
TEST_F(CustomerPaymentScreenTest, ARecordedPaymentStaysRecordedWhateverFailsAfterIt) {
    printer_ = []() -> QCoro::Task<ReceiptPrinter*> {
        // Thrown as an int, it passes any handler written for std::exception.
        throw 42;  // not even a std::exception
        // Never reached, but it makes the lambda a coroutine. Without it the throw would leave the
        // call itself instead of being held in the task until it is awaited.
        co_return nullptr;
    };
    open();
    choose(QStringLiteral("customer-payment-customer"), 0);
    choose(QStringLiteral("customer-payment-method"), 1);
    find<QLineEdit>(QStringLiteral("customer-payment-amount"))->setText(QStringLiteral("100"));
    // Set after open(), whose own read has to succeed for there to be a customer to pay for.
    backend_->readFailure = true;
    press(QStringLiteral("customer-payment-save"));
    ASSERT_TRUE(test::waitUntil([this] { return backend_->reads == 2; })) << "read again after the save";
    settle();
    ASSERT_TRUE(screen_->saved().has_value());
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("customer-payment-amount"))->isEnabled()) << "the form stays locked";
    EXPECT_TRUE(shows(QStringLiteral("customer-payment-next")));
    EXPECT_FALSE(shows(QStringLiteral("customer-payment-save")));
    ASSERT_TRUE(shows(QStringLiteral("customer-payment-print-notice")));
    // Searches the whole screen: no text may say that the payment was not saved, and one must say
    // that only the receipt failed.
    const auto texts = screen_->findChildren<TextView*>();
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const TextView* text) {
        return text->text().startsWith(QStringLiteral("The payment was not saved"));
    }));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const TextView* text) {
        return text->text() == QStringLiteral("The receipt did not print. The payment is saved; print it again.");
    }));
    EXPECT_EQ(backend_->saves.size(), 1U);
}

TEST_F(CustomerPaymentScreenTest, TheReceiptShowsChangeOnlyAboveTheAmountAndABalanceBelowZero) {
    // Takes ownership of the receipt and deletes it on return, after the texts are copied out.
    // Joining them with a bar lets a check tie a label to the value right after it, as in
    // "Change|EGP 50.00".
    const auto textsOf = [](QWidget* receipt) {
        QStringList texts;
        for (const PaperText* text : receipt->findChildren<PaperText*>()) texts << text->text();
        std::unique_ptr<QWidget> owner(receipt);
        return texts.join(u'|');
    };
    CustomerPaymentRecord payment{.id = "p", .number = "CP-2026-00001", .customerName = "Mona", .methodName = "Cash",
                                  .amount = units("150"), .received = units("200"), .balanceBefore = units("100")};
    // Received 200 for 150 gives 50 change, and a balance of 100 less 150 ends at -50. The
    // negative figure may be written with a hyphen or a true minus sign, so both are accepted.
    const QString withChange = textsOf(customerPaymentReceipt(payment, false, QStringLiteral("EGP"), QStringLiteral("Nile"), 384));
    EXPECT_TRUE(withChange.contains(QStringLiteral("Change|EGP 50.00"))) << withChange.toStdString();
    EXPECT_TRUE(withChange.contains(QStringLiteral("Balance after = 100.00 − 150.00")));
    EXPECT_TRUE(withChange.contains(QStringLiteral("-50.00")) || withChange.contains(QStringLiteral("−50.00")));
    // Received now equals the amount. The change would be zero, and the line must be left out
    // rather than show 0.00.
    payment.received = units("150");
    EXPECT_FALSE(textsOf(customerPaymentReceipt(payment, false, QStringLiteral("EGP"), QStringLiteral("Nile"), 384))
                     .contains(QStringLiteral("Change")));
    // With no record there is no payment number yet, so the Arabic receipt must say that the
    // number is given on saving.
    const QString unsaved = textsOf(customerPaymentReceipt(std::nullopt, true, QStringLiteral("EGP"), QStringLiteral("Nile"), 576,
                                                           {.customerName = QStringLiteral("Mona")}));
    EXPECT_TRUE(unsaved.contains(QStringLiteral("يُعطى الرقم عند الحفظ")));
}

// Two widths, two languages and light or dark make eight pictures. Apart from the checks inside
// the helpers, the test asserts only that each image is saved.
TEST_F(CustomerPaymentScreenTest, ThePageInEveryLook) {
    for (const QSize size : {QSize(1440, 900), QSize(420, 900)}) {
        for (const char* language : {"en", "ar"}) {
            for (const bool dark : {false, true}) {
                // Applied before open(), so each screen is built in the look it is pictured in.
                ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), dark);
                open(size);
                choose(QStringLiteral("customer-payment-customer"), 0);
                find<QLineEdit>(QStringLiteral("customer-payment-amount"))->setText(QStringLiteral("250"));
                settle();
                EXPECT_TRUE(test::saveScreenImage(screen_.get(), QStringLiteral("main-customer-payment"),
                                            size.width() < 640 ? QStringLiteral("narrow") : QString()));
            }
        }
    }
}

}  // namespace
}  // namespace tovera
