/*
 * Drives the payment method controller and its screen against the fake service behind
 * PricingFixture, and checks both the words shown and the JSON bodies sent. The fixture seeds
 * three methods and one bank account, signs the owner in and gives the controller a counting maker
 * of request ids. A fixture test begins with start(), which waits for the lists; a screen test
 * then calls open() and finds widgets by object name. After a controller task or a click,
 * patches() and bodies() tell what reached the fake. The two PaymentArrival tests need no fixture,
 * as they call plain functions on choice keys.
 */
#include "features/pricing/payment_methods_controller.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "features/pricing/payment_method_dialog.h"
#include "features/pricing/payment_methods_screen.h"
#include "pricing_fixture.h"
#include "support/event_loop_wait.h"
#include "support/screen_images.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

// This account is in the fake's list, while kGone is never added to it: a method that names kGone
// has an account the list lacks.
constexpr char kBank[] = "f0000000-0000-4000-8000-000000000001";
constexpr char kGone[] = "f0000000-0000-4000-8000-0000000000ff";

// The `used` mark decides the removal tests: the fake refuses to remove this method, and the
// screen shows no remove button for it.
Json cash() { return {{"name", "Cash"}, {"gives_change", true}, {"arrives_in", "CASH"}, {"used", true}}; }

// controller_ here hides the sign-in controller of the same name in the base fixture. login() is a
// member of PricingFixture, so it still reads the base's one.
class PaymentMethodsTest : public PricingFixture {
protected:
    void SetUp() override {
        // The base must run first: it sets the English look, and the texts expected below are
        // English.
        PricingFixture::SetUp();
        cash_ = pricing().addMethod(cash());
        // No kind is given, and the wording test still expects "Immediate disbursement" for this
        // method.
        card_ = pricing().addMethod({{"name", "Card"}, {"arrives_in", "BANK"},
                                     {"arrives_in_money_account_id", kBank},
                                     {"arrives_in_money_account_name", "Bank of Cairo"}});
        // The system key makes this the built-in method, which the screen lets the owner stop but
        // not edit or remove.
        account_ = pricing().addMethod({{"name", "On account"}, {"system_key", "ON_ACCOUNT"},
                                        {"kind", "DEFERRED_COLLECTION"}});
        // The id must be the one the card method names, so that the dialog finds the card's
        // account among the listed ones.
        pricing().addBank(kBank, "Bank of Cairo");
        // Sign in before the controller is made, because login() dereferences the answer to the
        // sign-in.
        signInOwner();
        // The id maker holds a pointer to the counter. requests_ is declared before controller_,
        // so it is destroyed after it and the pointer stays good for the controller's whole life.
        int* made = &requests_;
        controller_ = std::make_unique<PaymentMethodsController>(CloudPaymentMethods(client_, login()), [made] {
            // The count is raised before use, so the first id ends in 1 and the second in 2.
            // Eleven zeros and one digit fill the last group of the id, which holds up to nine
            // requests.
            return "a0a0a0a0-0000-4000-8000-00000000000" + std::to_string(++*made);
        });
    }
    void start() {
        controller_->start();
        // Methods and banks load separately, so the wait covers both; a test that went on earlier
        // could find no bank to word or choose.
        ASSERT_TRUE(waitUntil([&] { return controller_->methods() && !controller_->busy() && !controller_->banksLoading(); }));
    }
    // Looks in the controller's present list at every call, so a call after a change gives the row
    // with its new version. The id must be listed, since the result of the search is dereferenced
    // at once. Copy the row to keep an older state of it.
    const Json& listed(const std::string& id) const {
        return *std::find_if(controller_->methods()->begin(), controller_->methods()->end(),
                             [&id](const Json& method) { return method.at("id") == id; });
    }
    std::vector<Json> patches() const { return bodies("PATCH"); }

    int requests_ = 0;
    std::string cash_;
    std::string card_;
    std::string account_;
    std::unique_ptr<PaymentMethodsController> controller_;
};

TEST(PaymentArrival, OnlyAChangedChoiceIsSentAndNotSetClearsIt) {
    // The second argument is the choice at the start and the third the choice now. Equal keys give
    // no value, which leaves the arrival out of the request.
    EXPECT_FALSE(arrivalToSend(false, QStringLiteral("cash"), QStringLiteral("cash")));
    EXPECT_FALSE(arrivalToSend(true, QStringLiteral("cash"), QStringLiteral("none"))) << "the Cash method never sends one";
    // An arrival without a kind differs from no arrival: the first clears what is stored, the
    // second leaves it alone.
    const std::optional<PaymentArrival> cleared = arrivalToSend(false, QStringLiteral("cash"), QStringLiteral("none"));
    ASSERT_TRUE(cleared);
    EXPECT_FALSE(cleared->kind);
    EXPECT_FALSE(cleared->moneyAccountId);
    // The key carries its account after the prefix, so "bank:b-1" becomes kind BANK with account
    // "b-1".
    const std::optional<PaymentArrival> bank = arrivalToSend(false, QStringLiteral("none"), QStringLiteral("bank:b-1"));
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->kind, "BANK");
    EXPECT_EQ(bank->moneyAccountId, "b-1");
    EXPECT_EQ(arrivalToSend(false, QStringLiteral("none"), QStringLiteral("cash"))->kind, "CASH");
}

TEST(PaymentArrival, AMethodsAccountNoLongerListedStaysAChoiceAndItsStart) {
    const Json method{{"arrives_in", "BANK"}, {"arrives_in_money_account_id", kGone},
                      {"arrives_in_money_account_name", "Old bank"}};
    // One listed bank gives four choices: it stands at index 2, and the method's own unlisted
    // account follows at 3 under the name the method itself keeps. Without that last entry the
    // dialog would have no choice matching the method's start.
    const std::vector<ArrivalChoice> choices = arrivalChoices(&method, {Json{{"id", kBank}, {"name", "Bank of Cairo"}}});
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices[2].key, QStringLiteral("arrives-bank-") + QString::fromLatin1(kBank));
    EXPECT_EQ(choices[3].first, QStringLiteral("Old bank"));
    // The starting key comes from the method alone and needs no list of banks. A null method, as
    // when adding, starts at "none".
    EXPECT_EQ(startingArrival(&method), QStringLiteral("bank:") + QString::fromLatin1(kGone));
    EXPECT_EQ(startingArrival(nullptr), QStringLiteral("none"));
}

TEST_F(PaymentMethodsTest, MethodsAreWordedByTheirKindArrivalAndBuiltInMark) {
    start();
    EXPECT_EQ(methodKind(listed(account_)), QStringLiteral("Paid later · built in"));
    EXPECT_EQ(methodArrives(listed(account_)), QStringLiteral("— · no settlement"));
    EXPECT_EQ(methodArrives(listed(cash_)), QStringLiteral("Cash"));
    EXPECT_EQ(methodArrivesLine(listed(card_)), QStringLiteral("Arrives in Bank of Cairo"));
    EXPECT_EQ(methodKind(listed(card_)), QStringLiteral("Immediate disbursement"));
    EXPECT_EQ(controller_->banks().size(), 1u);
    // renamed() is null while the built-in method still has its first name.
    EXPECT_EQ(controller_->renamed(), nullptr);
    // The name changes in the fake behind the controller's back. Toggling a different method makes
    // the controller read the list again, and only then can renamed() point at the built-in one.
    pricing().changeMethodElsewhere(account_, {{"name", "Customer account"}});
    runTask(controller_->toggle(listed(card_)));
    ASSERT_NE(controller_->renamed(), nullptr);
    EXPECT_EQ(controller_->renamed()->at("id"), account_);
}

TEST_F(PaymentMethodsTest, StoppingSendsOnlyTheStatusAndTheRowVersionThenReadsTheList) {
    start();
    runTask(controller_->toggle(listed(card_)));
    ASSERT_EQ(patches().size(), 1u);
    // The whole body is compared, so a name, kind or arrival sent along with the status would fail
    // here.
    EXPECT_EQ(patches()[0], (Json{{"status", "STOPPED"}, {"expected_row_version", 1}}));
    EXPECT_TRUE(controller_->saved());
    EXPECT_EQ(listed(card_).at("status"), "STOPPED");
    // listed() must be called again: the accepted change raised the row version from 1 to 2, and
    // the next request has to carry 2.
    runTask(controller_->toggle(listed(card_)));
    EXPECT_EQ(patches()[1], (Json{{"status", "ACTIVE"}, {"expected_row_version", 2}}));
}

TEST_F(PaymentMethodsTest, AChangeMadeElsewhereShowsTheListAsItIsNow) {
    start();
    // A copy, not a reference, because it must keep the row version from before the change made
    // elsewhere. The edit then sends a version behind the fake's and is refused.
    const Json seen = listed(card_);
    pricing().changeMethodElsewhere(card_, {{"name", "Visa"}});
    runTask(controller_->edit(seen, MethodForm{.name = "Card 2", .kind = "IMMEDIATE_DISBURSEMENT"}));
    EXPECT_EQ(paymentMethodProblem(controller_->problem()),
              QStringLiteral("Someone else changed this payment method. It is shown as it is now; try again."));
    EXPECT_FALSE(controller_->saved());
    // The refused edit still reads the list again, so the name is the other person's "Visa" and
    // neither "Card" nor "Card 2".
    EXPECT_EQ(listed(card_).at("name"), "Visa");
    EXPECT_FALSE(patches()[0].contains("arrives_in")) << "an untouched arrival is not sent";
}

TEST_F(PaymentMethodsTest, AddingSendsAFreshRequestIdAndRefusalsAreWorded) {
    start();
    // The arrival has a kind but no account, and the body below carries an explicit null for the
    // account beside CASH.
    runTask(controller_->add(MethodForm{.name = "Wallet", .kind = "DEFERRED_COLLECTION",
                                        .arrival = PaymentArrival{.kind = "CASH"}}));
    ASSERT_EQ(bodies("POST").size(), 1u);
    EXPECT_EQ(bodies("POST")[0], (Json{{"name", "Wallet"}, {"kind", "DEFERRED_COLLECTION"}, {"arrives_in", "CASH"},
                                       {"arrives_in_money_account_id", nullptr},
                                       {"request_id", "a0a0a0a0-0000-4000-8000-000000000001"}}));
    // Three seeded methods and the new one make four.
    EXPECT_EQ(controller_->methods()->size(), 4u);
    // The name differs from "Wallet" only in its capital, which shows that names are compared
    // without regard to case.
    runTask(controller_->add(MethodForm{.name = "wallet", .kind = "IMMEDIATE_DISBURSEMENT"}));
    EXPECT_EQ(paymentMethodProblem(controller_->problem()),
              QStringLiteral("The pharmacy already has a payment method with this name."));
    // The refused request used an id of its own, so a second add never repeats the id of the
    // first.
    EXPECT_EQ(bodies("POST")[1].at("request_id"), "a0a0a0a0-0000-4000-8000-000000000002");
    EXPECT_FALSE(bodies("POST")[1].contains("arrives_in"));

    runTask(controller_->remove(listed(cash_)));
    EXPECT_EQ(paymentMethodProblem(controller_->problem()),
              QStringLiteral("This payment method paid orders, so it can only be stopped."));
    // The refusal is armed for the next request to this path, so it must stand right before the
    // add. The wording has to come from the code inside `details`, as the outer one names only a
    // failed validation.
    service_.refuseNext("/api/v1/pos/payment-methods",
                        FakeAnswer::json(422, R"({"status":422,"code":"VALIDATION_FAILED","details":{"code":"ACCOUNTING_NOT_SET_UP"}})"));
    runTask(controller_->add(MethodForm{.name = "Transfer", .kind = "IMMEDIATE_DISBURSEMENT"}));
    EXPECT_EQ(paymentMethodProblem(controller_->problem()),
              QStringLiteral("Accounting is not set up, so there is no bank account to choose yet."));
    EXPECT_TRUE(accountingNotSetUp(controller_->problem()));
}

// The screen keeps to the controller it was given. screen_ belongs to the derived class and is
// therefore destroyed before the controller_ of the base.
class PaymentMethodsScreenTest : public PaymentMethodsTest {
protected:
    // A second call replaces the screen, so one test can open it at several widths. Any change of
    // look has to come before the call.
    void open(int width = 1280) {
        screen_ = std::make_unique<PaymentMethodsScreen>(*controller_);
        ASSERT_TRUE(resizeForImage(*screen_, QSize(width, 900)));
        screen_->show();
    }
    // Searches every visible top-level widget, so the controls of an open dialog are found as well
    // as those of the screen. Hidden widgets are passed over: null means that nothing with this
    // key shows, and the tests wait on that for a dialog to open or close.
    template <typename T = QWidget>
    T* find(const QString& key) const {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            for (T* widget : top->findChildren<T*>(key)) {
                if (widget->isVisible()) return widget;
            }
        }
        return nullptr;
    }
    TvButton* button(const QString& key) const { return find<TvButton>(key); }

    std::unique_ptr<PaymentMethodsScreen> screen_;
};

TEST_F(PaymentMethodsScreenTest, ABuiltInMethodOnlyStopsAndAUsedOneIsNeverRemoved) {
    start();
    open();
    const QString account = QString::fromStdString(account_);
    const QString cashId = QString::fromStdString(cash_);
    const QString card = QString::fromStdString(card_);
    // Wait for a button of the row first; before the rows are drawn, the checks for missing
    // buttons would pass without proving anything.
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("payment-method-toggle-") + account) != nullptr; }));
    EXPECT_EQ(button(QStringLiteral("payment-method-edit-") + account), nullptr);
    EXPECT_EQ(button(QStringLiteral("payment-method-remove-") + account), nullptr);
    EXPECT_NE(button(QStringLiteral("payment-method-edit-") + cashId), nullptr);
    EXPECT_EQ(button(QStringLiteral("payment-method-remove-") + cashId), nullptr);
    EXPECT_NE(button(QStringLiteral("payment-method-remove-") + card), nullptr);
    EXPECT_NE(find(QStringLiteral("payment-methods-built-in")), nullptr);

    button(QStringLiteral("payment-method-remove-") + card)->click();
    // Removal takes two clicks, and the confirm button can be found only after the first has
    // opened the question.
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("payment-method-remove-confirm")) != nullptr; }));
    button(QStringLiteral("payment-method-remove-confirm"))->click();
    // The saved notice marks the end of the request, so the fake is looked at only after it.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("payment-methods-saved")) != nullptr; }));
    EXPECT_EQ(pricing().method(card_), nullptr);
}

TEST_F(PaymentMethodsScreenTest, TheDialogSendsTheArrivalOnlyWhenItWasChanged) {
    start();
    open();
    const QString card = QString::fromStdString(card_);
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("payment-method-edit-") + card) != nullptr; }));
    button(QStringLiteral("payment-method-edit-") + card)->click();
    ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>(QStringLiteral("payment-method-name")) != nullptr; }));
    auto* name = find<QLineEdit>(QStringLiteral("payment-method-name"));
    EXPECT_EQ(find(QStringLiteral("payment-method-dialog"))->focusWidget(), name);
    // Typed keys replace selected text; without the selection they would be added to the old name.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("   "));
    EXPECT_FALSE(button(QStringLiteral("payment-method-save"))->isEnabled()) << "a name of spaces";
    name->selectAll();
    // The outer spaces are typed on purpose: the body below holds "Card plus" without them.
    QTest::keyClicks(name, QStringLiteral(" Card plus "));
    button(QStringLiteral("payment-method-deferred"))->click();
    button(QStringLiteral("payment-method-save"))->click();
    // Waiting for the request alone is not enough. The controller must also be idle, so that the
    // next edit starts from the list as read after this change.
    ASSERT_TRUE(waitUntil([&] { return patches().size() == 1 && !controller_->busy(); }));
    // The arrival was not touched, so neither of its two keys may be in the body.
    EXPECT_EQ(patches()[0], (Json{{"name", "Card plus"}, {"kind", "DEFERRED_COLLECTION"}, {"expected_row_version", 1}}));

    button(QStringLiteral("payment-method-edit-") + card)->click();
    ASSERT_TRUE(waitUntil([&] { return find<QComboBox>(QStringLiteral("payment-method-arrives")) != nullptr; }));
    auto* arrives = find<QComboBox>(QStringLiteral("payment-method-arrives"));
    EXPECT_EQ(arrives->currentData().toString(), QStringLiteral("bank:") + QString::fromLatin1(kBank));
    // The choice is looked up by its key and not by its text, so the test does not depend on the
    // wording.
    arrives->setCurrentIndex(arrives->findData(QStringLiteral("none")));
    button(QStringLiteral("payment-method-save"))->click();
    ASSERT_TRUE(waitUntil([&] { return patches().size() == 2 && !controller_->busy(); }));
    // at() throws for a missing key, so these lines prove that the nulls are really sent, which
    // clears the arrival.
    EXPECT_EQ(patches()[1].at("arrives_in"), nullptr);
    EXPECT_EQ(patches()[1].at("arrives_in_money_account_id"), nullptr);
}

TEST_F(PaymentMethodsScreenTest, EveryLookWideAndNarrowWithItsDialog) {
    start();
    // Two widths, two languages and two shades give eight screens; the dialog is taken at the wide
    // width only, which gives four.
    for (const int width : {1280, 560}) {
        for (const bool arabic : {false, true}) {
            for (const bool dark : {false, true}) {
                // Set the look before open() so that the screen is built with it. TearDown puts
                // English and light back for the next test.
                ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
                open(width);
                const QString variant = width < 640 ? QStringLiteral("narrow") : QStringLiteral("wide");
                ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("payment-method-add")) != nullptr; }));
                EXPECT_TRUE(saveScreenImage(screen_.get(), QStringLiteral("payment-methods"), variant));
                expectTextsUncut(*screen_);
                if (width < 640) continue;
                button(QStringLiteral("payment-method-add"))->click();
                ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("payment-method-dialog")) != nullptr; }));
                QWidget* dialog = find(QStringLiteral("payment-method-dialog"));
                EXPECT_EQ(find(QStringLiteral("payment-method-no-banks")), nullptr) << "the pharmacy has a bank account";
                EXPECT_TRUE(saveScreenImage(dialog, QStringLiteral("payment-method-dialog")));
                expectTextsUncut(*dialog);
                // The cast holds because the widget under this key is the dialog itself. The wait
                // after it keeps the next round from finding this dialog instead of its own.
                static_cast<QDialog*>(dialog)->reject();
                ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("payment-method-dialog")) == nullptr; }));
            }
        }
    }
}

}  // namespace
}  // namespace tovera::test
