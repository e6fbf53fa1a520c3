/*
 * Works the customer form through its real widgets, after two tables for the functions that
 * normalise ID numbers and phones. Some tests place a CustomerForm in view and call save()
 * themselves; others open it through showCustomerForm, a coroutine that finishes when the dialog
 * closes, and click its buttons. Widgets are found by fixed keys, so renaming a key in the form
 * breaks the tests here. A dialog's outcome is read only after settle(), which follows the click
 * that causes it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "features/counter/payment_fixture.h"
#include "features/credit/customer_form_dialog.h"
#include "protocol/core/failures.h"
#include "support/screen_images.h"
#include "support/wheel_turn.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera {
namespace {

using namespace test;

TEST(CustomerIdNumber, NationalIdsAndPassportsAreNormalised) {
    // Blanks and dashes are dropped and letters raised before the length is judged, so " ab-12
    // 34cd " becomes AB1234CD. The passport edges are both here, six characters and twenty. Blank
    // text is no error but simply no ID.
    const std::vector<std::pair<QString, std::optional<std::string>>> accepted = {
        {"2990101 1234567", "29901011234567"}, {" ab-12 34cd ", "AB1234CD"}, {"ABCDEF", "ABCDEF"}, {"  ", std::nullopt},
        {"A1234567890123456789", "A1234567890123456789"},
    };
    for (const auto& [text, normal] : accepted) EXPECT_EQ(customerIdNumber(text), normal) << text.toStdString();
    // Digits alone are held to the 14 of a national ID, even when their count would fit a
    // passport: 13 and 15 digits both fail as "national id". Anything else is judged as a
    // passport, where five or twenty-one characters, an underscore or Arabic-Indic digits are
    // refused.
    const std::vector<std::pair<QString, std::string>> refused = {
        {"2990101123456", "national id"}, {"299010112345678", "national id"}, {"AB12C", "passport"},
        {"A12345678901234567890", "passport"}, {"AB12_34", "passport"}, {QStringLiteral("٢٩٩٠١٠١١٢٣٤٥٦٧"), "passport"},
    };
    for (const auto& [text, message] : refused) {
        try {
            // A refused text throws, so getting past this call is itself the failure. The message
            // then tells which of the two rules turned it down.
            customerIdNumber(text);
            ADD_FAILURE() << text.toStdString();
        } catch (const FormatException& failure) {
            EXPECT_EQ(failure.message(), message) << text.toStdString();
        }
    }
    // The second argument chooses Arabic. An empty text gives no problem because the ID number is
    // optional.
    EXPECT_EQ(customerIdNumberProblem("2990101123456", false), "A national ID number is 14 digits.");
    EXPECT_EQ(customerIdNumberProblem("AB12C", false),
              "Type the 14-digit national ID or the passport number (6 to 20 letters and digits).");
    EXPECT_EQ(customerIdNumberProblem("2990101123456", true), QStringLiteral("الرقم القومي 14 رقمًا."));
    EXPECT_EQ(customerIdNumberProblem("", false), std::nullopt);
}

TEST(CustomerPhone, BlanksDashesAndBracketsGoTheDigitsStay) {
    // The count runs from 7 to 15 digits: six and sixteen are refused, seven is taken. One leading
    // plus is kept, a second one spoils the number, and Arabic-Indic digits are not accepted.
    // Unlike customerIdNumber, a bad phone gives nothing instead of throwing.
    const std::vector<std::pair<QString, std::optional<std::string>>> cases = {
        {"(010) 1234-5678", "01012345678"}, {"+20 10 1234 5678", "+201012345678"}, {"123456", std::nullopt},
        {"1234567", "1234567"},             {"1234567890123456", std::nullopt},   {QStringLiteral("٠١٠١٢٣٤٥٦٧٨"), std::nullopt},
        {"++2012345678", std::nullopt},     {"", std::nullopt},
    };
    for (const auto& [text, normal] : cases) EXPECT_EQ(customerPhone(text), normal) << text.toStdString();
}

class CustomerFormTest : public LookTest {};

TEST_F(CustomerFormTest, ANewCustomerWithAnAddressAndTheProblemsInOrder) {
    // A use with nothing set is the counter's form for a new customer: no discount, status or
    // account section.
    CustomerForm form(CustomerFormUse{});
    showAt(form, 420, 900);
    EXPECT_EQ(form.title(), "New customer");
    EXPECT_EQ(form.saveLabel(), "Add customer");
    // Each save names just one problem, the first it meets. The steps below clear them in turn:
    // name, phone, ID number, then addresses.
    EXPECT_FALSE(form.save());
    EXPECT_EQ(shownText(form, "customer-form-problem"), "Enter the customer's name.");
    typeInto(keyed<QLineEdit>(form, "customer-form-name"), "  Mona Adel ");
    EXPECT_EQ(shownText(form, "customer-form-problem"), "Enter the customer's name.") << "editing keeps the problem";
    EXPECT_FALSE(form.save());
    EXPECT_EQ(shownText(form, "customer-form-problem"), "Enter the customer's phone, 7 to 15 digits.");
    typeInto(keyed<QLineEdit>(form, "customer-form-phone"), "010 1234-5678");
    typeInto(keyed<QLineEdit>(form, "customer-form-id-number"), "2990101123456");
    EXPECT_FALSE(form.save());
    EXPECT_EQ(shownText(form, "customer-form-problem"), "A national ID number is 14 digits.");
    // Emptying the optional ID is enough to get past its check, so the next refusal comes from the
    // addresses.
    typeInto(keyed<QLineEdit>(form, "customer-form-id-number"), "");

    // Two blocks are added but only the first is filled in. Its landmark alone makes it
    // incomplete, while the second stays blank and must not hold up the save.
    QTest::mouseClick(keyed<TvButton>(form, "customer-form-add-address"), Qt::LeftButton);
    QTest::mouseClick(keyed<TvButton>(form, "customer-form-add-address"), Qt::LeftButton);
    typeInto(keyed<QLineEdit>(form, "customer-address-0-landmark"), "Near the mosque");
    EXPECT_FALSE(form.save());
    EXPECT_EQ(shownText(form, "customer-form-problem"),
              "Fill governorate, city, street and building for each address, or remove it.");
    for (const auto& [part, text] : std::vector<std::pair<const char*, const char*>>{
             {"governorate", "Giza"}, {"city", "Dokki"}, {"street", " Tahrir "}, {"building", "12"}})
        typeInto(keyed<QLineEdit>(form, QStringLiteral("customer-address-0-%1").arg(part)), text);
    const std::optional<CustomerFormResult> result = form.save();
    ASSERT_TRUE(result);
    // The name is trimmed and the phone normalised. The emptied ID leaves no member behind, since
    // a new customer has no saved number to clear.
    EXPECT_EQ(result->fields.dump(), R"({"name":"Mona Adel","phone_normalized":"01012345678"})");
    ASSERT_EQ(result->addresses.size(), 1u) << "the blank address is dropped";
    // The recipient and phone are those of the customer, in their normalised form, and the country
    // is filled in as EG; the form asks for none of these in the block.
    EXPECT_EQ(result->addresses[0].dump(),
              R"({"recipient_name":"Mona Adel","recipient_phone_normalized":"01012345678","country_code":"EG","governorate":"Giza","region_city":"Dokki","street":"Tahrir","building_number":"12","landmark":"Near the mosque"})");
}

TEST_F(CustomerFormTest, PhoneAndIdOnlyAlwaysSendsBoth) {
    // The phone is never touched in this test and is still sent each time. Clearing the ID sends
    // null, which differs from the new-customer form, where an empty ID is left out.
    const Json customer = {{"name", "Mona"}, {"phone_normalized", "01012345678"}, {"id_number", "29901011234567"}};
    CustomerForm form(CustomerFormUse{.customer = customer, .phoneAndIdOnly = true});
    showAt(form, 420, 600);
    EXPECT_EQ(form.title(), "Change phone and ID number");
    EXPECT_EQ(form.saveLabel(), "Save");
    EXPECT_EQ(keyed(form, "customer-form-name"), nullptr);
    typeInto(keyed<QLineEdit>(form, "customer-form-id-number"), "");
    EXPECT_EQ(form.save()->fields.dump(), R"({"phone_normalized":"01012345678","id_number":null})");
    // save() leaves the form usable, so the same form can be changed and saved again. The ID is
    // normalised on the way out: "ab-123456" gives "AB123456".
    typeInto(keyed<QLineEdit>(form, "customer-form-id-number"), "ab-123456");
    EXPECT_EQ(form.save()->fields.dump(), R"({"phone_normalized":"01012345678","id_number":"AB123456"})");
    EXPECT_TRUE(form.save()->addresses.empty());
}

TEST_F(CustomerFormTest, TheDialogClosesOnlyWithAValidForm) {
    QWidget window;
    showAt(window, 1000, 800);
    // Two levels of optional: the outer one is filled when the dialog has closed, the inner one
    // when it closed with a saved form. Cancelling fills only the outer one.
    std::optional<std::optional<CustomerFormResult>> closed;
    // The coroutine reaches closed and window through the captures of this lambda, so the lambda
    // object must outlive the running task. Calling it as a temporary would leave the task with
    // dangling captures.
    auto run = [&]() -> QCoro::Task<void> {
        QCoro::Task<std::optional<CustomerFormResult>> showing = showCustomerForm(&window, CustomerFormUse{});
        closed = co_await std::move(showing);
    };
    // A QCoro task starts at once and runs up to its first wait, so the dialog is already open
    // when this returns. The task is kept in a variable while the test clicks.
    QCoro::Task<void> running = run();
    auto* dialog = openDialog<TvFormDialog>("customer-form-dialog");
    ASSERT_NE(dialog, nullptr);
    // Submitting the empty form is refused, so the dialog has to stay open and the coroutine has
    // to go on waiting.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(closed);
    typeInto(keyed<QLineEdit>(*dialog, "customer-form-name"), "Mona");
    typeInto(keyed<QLineEdit>(*dialog, "customer-form-phone"), "01012345678");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    settle();
    // Both levels are checked before the double dereference below: closed at all, and closed with
    // a result.
    ASSERT_TRUE(closed && *closed);
    EXPECT_EQ((*closed)->fields["name"], "Mona");
}

// A customer of the customers page: a percentage discount that is off, points
// on, on account, and one saved address.
CustomerFormUse saraChanged(Json members = Json::object(), bool creditOpen = true) {
    Json row = {{"name", "Sara Adel"},        {"phone_normalized", "01001234567"}, {"id_number", nullptr},
                {"status", "ACTIVE"},         {"discount_kind", "PERCENT"},        {"discount_value", "12.5000"},
                {"discount_active", false},   {"loyalty_active", true},            {"is_walk_in", false},
                {"on_account", true},         {"credit_limit", "2500.0000"}};
    // A test names just the members it needs and the rest keep the values above. With
    // {"discount_active", true}, for example, this is the same customer with the discount already
    // on.
    for (const auto& [key, value] : members.items()) row[key] = value;
    return {.customer = row,
            .showDiscount = true,
            .showStatus = true,
            .showAccount = creditOpen,
            .savedAddresses = {{{"street", "Tahrir"}, {"building_number", "12"}, {"region_city", "Dokki"}, {"governorate", "Giza"}}}};
}

// The texts the form shows now.
QStringList shownTexts(QWidget& root) {
    settle();
    QStringList texts;
    // The search goes through all depths. isVisibleTo asks about the widgets between the view and
    // the root, so a text inside a hidden section is left out even though the text itself was not
    // hidden.
    for (TextView* view : root.findChildren<TextView*>())
        if (view->isVisibleTo(&root) && !view->text().isEmpty()) texts << view->text();
    return texts;
}

TEST_F(CustomerFormTest, ThePageFormShowsItsPartsAsTheSwitchesAndTheKindSay) {
    CustomerForm form(saraChanged());
    showAt(form, 420, 1400);
    EXPECT_EQ(form.title(), "Change customer");
    EXPECT_EQ(form.saveLabel(), "Save");
    EXPECT_TRUE(keyed<QCheckBox>(form, "customer-form-active")->isChecked());
    auto* kind = keyed<QComboBox>(form, "customer-form-discount-kind");
    auto* value = keyed<QLineEdit>(form, "customer-form-discount-value");
    EXPECT_EQ(kind->currentText(), "Percentage");
    EXPECT_EQ(value->text(), "12.5");
    EXPECT_TRUE(showing(form, "customer-form-discount-value"));
    EXPECT_TRUE(shownTexts(form).contains("Discount %"));
    EXPECT_FALSE(keyed<QCheckBox>(form, "customer-form-discount-active")->isChecked());
    EXPECT_FALSE(showing(form, "customer-form-points-off"));
    // The discount goes from saved off to on while the points are on, which is just the case where
    // the warning must appear.
    keyed<QCheckBox>(form, "customer-form-discount-active")->click();
    EXPECT_TRUE(showing(form, "customer-form-points-off"));
    EXPECT_TRUE(shownTexts(form).contains("This discount turns the customer's loyalty points off."));

    // Another kind changes the label beside the same value field, from a percentage to an amount
    // per order. The switch was turned on by the click above and must stay on.
    choose(kind, "Fixed amount");
    EXPECT_TRUE(shownTexts(form).contains("Discount amount per order"));
    EXPECT_TRUE(keyed<QCheckBox>(form, "customer-form-discount-active")->isChecked()) << "a customer with a kind keeps the switch";
    choose(kind, "None");
    for (const char* hidden : {"customer-form-discount-value", "customer-form-discount-active", "customer-form-points-off"})
        EXPECT_FALSE(showing(form, hidden)) << hidden;

    EXPECT_TRUE(keyed<QCheckBox>(form, "customer-form-on-account")->isChecked());
    EXPECT_EQ(keyed<QLineEdit>(form, "customer-form-credit-limit")->text(), "2500");
    EXPECT_TRUE(shownTexts(form).contains("Buys on account (آجل)"));
    keyed<QCheckBox>(form, "customer-form-on-account")->click();
    EXPECT_FALSE(showing(form, "customer-form-credit-limit"));

    EXPECT_TRUE(shownTexts(form).contains("Addresses"));
    EXPECT_TRUE(shownTexts(form).contains("Tahrir, 12, Dokki, Giza"));
    QTest::mouseClick(keyed<TvButton>(form, "customer-form-add-address"), Qt::LeftButton);
    EXPECT_TRUE(shownTexts(form).contains("Address 2")) << "counted after the saved address";
    // Two counts are in play: the key numbers the new blocks from 0, while the heading says 2
    // because one saved address comes before it.
    EXPECT_NE(keyed<QLineEdit>(form, "customer-address-0-governorate"), nullptr);

    keyed<QCheckBox>(form, "customer-form-active")->click();
    const std::optional<CustomerFormResult> result = form.save();
    ASSERT_TRUE(result);
    // Unticking active becomes BLOCKED. With the kind at None the discount goes out as null, null
    // and false, though its hidden switch was still on. An account turned off sends no limit, and
    // the ID is missing because it was null before and is still empty.
    EXPECT_EQ(result->fields.dump(),
              R"({"name":"Sara Adel","phone_normalized":"01001234567","status":"BLOCKED","discount_kind":null,"discount_value":null,"discount_active":false,"on_account":false})");
    // The new block was left blank and is dropped, and the saved address is not sent again.
    EXPECT_TRUE(result->addresses.empty());
}

// The customers page's form, scrolled past its closed discount kind, keeps the kind.
TEST_F(CustomerFormTest, AWheelOverTheClosedDiscountKindChangesNothing) {
    CustomerForm form(saraChanged());
    showAt(form, 420, 1400);
    auto* kind = keyed<QComboBox>(form, "customer-form-discount-kind");
    // The focus is put elsewhere because the rule is about a wheel passing over a box the user has
    // not entered. The assertion below makes sure that situation really holds.
    keyed<QLineEdit>(form, "customer-form-name")->setFocus(Qt::TabFocusReason);
    ASSERT_FALSE(kind->hasFocus());
    EXPECT_FALSE(turnWheelOver(*kind));
    // 120 is one notch of an ordinary wheel in Qt's units.
    EXPECT_FALSE(turnWheelOver(*kind, 120));
    EXPECT_EQ(kind->currentText(), "Percentage");
    EXPECT_TRUE(showing(form, "customer-form-discount-value"));
}

TEST_F(CustomerFormTest, TheAccountShowsOnlyWithTheCreditSectionAndTheWalkInGetsTheNote) {
    // For the walk-in the account widgets are not there at all, which is why these checks expect a
    // null lookup. A new customer's limit field, further down, only comes into view once the
    // account is ticked.
    CustomerForm walkIn(saraChanged({{"is_walk_in", true}, {"on_account", false}}));
    showAt(walkIn, 420, 1400);
    EXPECT_EQ(keyed(walkIn, "customer-form-on-account"), nullptr);
    EXPECT_EQ(keyed(walkIn, "customer-form-credit-limit"), nullptr);
    EXPECT_TRUE(shownTexts(walkIn).contains("The walk-in customer cannot buy on account."));

    // This customer is not the walk-in and the credit section is closed, so neither the switch nor
    // the note has a place.
    CustomerForm closed(saraChanged({}, false));
    showAt(closed, 420, 1400);
    EXPECT_EQ(keyed(closed, "customer-form-on-account"), nullptr);
    EXPECT_FALSE(shownTexts(closed).contains("The walk-in customer cannot buy on account."));

    CustomerForm fresh(CustomerFormUse{.showDiscount = true, .showAccount = true});
    showAt(fresh, 420, 1400);
    EXPECT_EQ(keyed(fresh, "customer-form-active"), nullptr) << "a new customer is active";
    EXPECT_FALSE(showing(fresh, "customer-form-credit-limit"));
    keyed<QCheckBox>(fresh, "customer-form-on-account")->click();
    EXPECT_TRUE(showing(fresh, "customer-form-credit-limit"));
    typeInto(keyed<QLineEdit>(fresh, "customer-form-name"), "Hany");
    typeInto(keyed<QLineEdit>(fresh, "customer-form-phone"), "01012345678");
    // The comma makes the limit unreadable, and it is refused with the same sentence as a missing
    // one.
    typeInto(keyed<QLineEdit>(fresh, "customer-form-credit-limit"), "1,500");
    EXPECT_FALSE(fresh.save());
    EXPECT_EQ(shownText(fresh, "customer-form-problem"), "Enter a credit limit above 0.");
    choose(keyed<QComboBox>(fresh, "customer-form-discount-kind"), "Percentage");
    EXPECT_TRUE(keyed<QCheckBox>(fresh, "customer-form-discount-active")->isChecked());
    EXPECT_TRUE(showing(fresh, "customer-form-points-off")) << "always for a new customer with an active discount";
    // The wrong limit is still in its field, yet the discount is what gets reported: it is checked
    // before the account. Once 100 is typed, the limit's problem comes back.
    typeInto(keyed<QLineEdit>(fresh, "customer-form-discount-value"), "100.5");
    EXPECT_FALSE(fresh.save());
    EXPECT_EQ(shownText(fresh, "customer-form-problem"), "A percentage discount is at most 100.");
    typeInto(keyed<QLineEdit>(fresh, "customer-form-discount-value"), "100");
    EXPECT_FALSE(fresh.save());
    EXPECT_EQ(shownText(fresh, "customer-form-problem"), "Enter a credit limit above 0.");
    typeInto(keyed<QLineEdit>(fresh, "customer-form-credit-limit"), "1500.50");
    const std::optional<CustomerFormResult> result = fresh.save();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->fields.dump(),
              R"({"name":"Hany","phone_normalized":"01012345678","discount_kind":"PERCENT","discount_value":"100","discount_active":true,"on_account":true,"credit_limit":"1500.50"})");
    // A save that succeeds also takes the earlier problem off the form.
    EXPECT_FALSE(showing(fresh, "customer-form-problem"));
}

// Opens the form over a window of that size and keeps what it closed with.
class OpenCustomerForm {
public:
    // Opens the form straight away, because the coroutine runs up to its first wait inside this
    // initialiser. The object has to stay where it is while the form is open, since run() writes
    // through its this pointer.
    OpenCustomerForm(QWidget& window, CustomerFormUse use) : running_(run(window, std::move(use))) {}
    bool closed() const { return closed_.has_value(); }
    // Valid only once closed() is true; before that it would dereference an empty optional. An
    // empty result after closing means the form was cancelled.
    const std::optional<CustomerFormResult>& result() const { return *closed_; }

private:
    // The use is taken by value, so it lives in the coroutine's own frame across the wait. The
    // window is only a reference and must outlive the form; the tests declare it first, so it is
    // destroyed last.
    QCoro::Task<void> run(QWidget& window, CustomerFormUse use) {
        QCoro::Task<std::optional<CustomerFormResult>> showing = showCustomerForm(&window, std::move(use));
        closed_ = co_await std::move(showing);
    }

    // Must stay declared before running_. Members are initialised in this order, and starting the
    // coroutine needs closed_ to exist already.
    std::optional<std::optional<CustomerFormResult>> closed_;
    QCoro::Task<void> running_;
};

TEST_F(CustomerFormTest, OnAPhoneThePageFormFillsTheWindowAndTheCounterFormNever) {
    QWidget window;
    showAt(window, 400, 800);
    OpenCustomerForm page(window, saraChanged());
    // Looked up as a plain QDialog because the full-screen host need not be the TvFormDialog used
    // elsewhere. The inner key tells that the full-screen layout was chosen.
    auto* host = openDialog<QDialog>("customer-form-dialog");
    ASSERT_NE(host, nullptr);
    auto* full = keyed(*host, "customer-form-fullscreen");
    ASSERT_NE(full, nullptr);
    settle();
    EXPECT_EQ(host->size(), window.size());
    EXPECT_TRUE(shownTexts(*host).contains("Change customer"));
    EXPECT_TRUE(shownTexts(*host).contains("Sara Adel")) << "the name under the title";
    auto* save = keyed<TvButton>(*host, "customer-form-save");
    EXPECT_EQ(save->height(), 52);
    EXPECT_GT(save->width(), 300);
    // Nothing was edited, so this saves the customer as opened, and the limit of "2500.0000" comes
    // out as "2500".
    QTest::mouseClick(save, Qt::LeftButton);
    settle();
    ASSERT_TRUE(page.closed());
    EXPECT_EQ(page.result()->fields.at("credit_limit"), "2500");

    // Same narrow window, different use: the counter form keeps the ordinary dialog. The first
    // form has closed by now, which matters because both dialogs answer to the same key.
    OpenCustomerForm counter(window, CustomerFormUse{});
    auto* dialog = openDialog<TvFormDialog>("customer-form-dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(keyed(*dialog, "customer-form-fullscreen"), nullptr);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(counter.closed());
    EXPECT_FALSE(counter.result());
}

TEST_F(CustomerFormTest, TheWideDialogShowsTheFormOnItsSurfaceAndKeepsTheProblemInView) {
    QWidget window;
    // Wide enough for the ordinary dialog but low, so that the form has to scroll. The extra
    // address block added below makes it taller still.
    showAt(window, 1280, 560);
    OpenCustomerForm open(window, saraChanged({{"discount_active", true}}));
    auto* dialog = openDialog<TvFormDialog>("customer-form-dialog");
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(keyed<TvButton>(*dialog, "customer-form-add-address"), Qt::LeftButton);
    // A discount of 0 is refused, which brings up the problem text that the rest of the test
    // watches.
    typeInto(keyed<QLineEdit>(*dialog, "customer-form-discount-value"), "0");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    settle();
    auto* scroll = dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // Without a scroll range the loop below would look at one position twice and prove nothing.
    ASSERT_GT(bar->maximum(), 0) << "the form is taller than the dialog lets it be";
    auto* problem = keyed<TextView>(*dialog, "customer-form-problem");
    ASSERT_FALSE(shownText(*dialog, "customer-form-problem").isEmpty());
    for (const int at : {bar->minimum(), bar->maximum()}) {
        bar->setValue(at);
        settle();
        // The visible region equals the whole rectangle only if nothing clips the problem, so it
        // has to be fully in view at the top and at the bottom of the scroll range.
        EXPECT_EQ(problem->visibleRegion(), QRegion(problem->rect())) << "scrolled to " << at;
    }

    // A gap between two fields shows what the dialog shows beside the form.
    auto* form = keyed<CustomerForm>(*dialog, "customer-form");
    const QWidget* name = keyed<QLineEdit>(*dialog, "customer-form-name")->parentWidget();
    bar->setValue(bar->minimum());
    settle();
    // A point in the form's left edge, 2 pixels in and 7 below the name field, between two fields.
    // The one after it is at the same height but 6 pixels left of the scroll area, on the dialog
    // itself. Equal colours mean the form paints no background of its own over the dialog's
    // surface.
    const QPoint gap = form->mapTo(dialog, QPoint(2, name->geometry().bottom() + 7));
    const QPoint beside = scroll->mapTo(dialog, QPoint(-6, scroll->mapFrom(dialog, gap).y()));
    const QImage shot = dialog->grab().toImage();
    EXPECT_EQ(shot.pixelColor(gap).name(), shot.pixelColor(beside).name());
    // Closes the form while the window still exists, so the waiting coroutine can finish.
    dialog->reject();
    settle();
}

TEST_F(CustomerFormTest, TheFormLooksRightInEveryLanguageThemeAndWidth) {
    // Eight passes: two languages, two themes and two window sizes. The look is applied before the
    // window and the form are made, so they are built in it.
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
            for (const auto& [size, form] : {std::pair{QSize(1280, 720), "wide"}, std::pair{QSize(400, 800), "phone"}}) {
                SCOPED_TRACE(std::string(form) + (arabic ? " ar" : " en") + (dark ? " dark" : " light"));
                QWidget window;
                showAt(window, size.width(), size.height());
                OpenCustomerForm open(window, saraChanged({{"discount_active", true}}));
                auto* dialog = openDialog<QDialog>("customer-form-dialog");
                ASSERT_NE(dialog, nullptr);
                // Adds a block and provokes a problem before measuring, so the layout is checked
                // with its extra parts showing and not just as it opens.
                QTest::mouseClick(keyed<TvButton>(*dialog, "customer-form-add-address"), Qt::LeftButton);
                typeInto(keyed<QLineEdit>(*dialog, "customer-form-discount-value"), "0");
                // The save button has the same key in the wide dialog and in the full-screen one,
                // so one path serves both sizes.
                QTest::mouseClick(keyed<TvButton>(*dialog, "customer-form-save"), Qt::LeftButton);
                settle();
                ASSERT_FALSE(shownText(*dialog, "customer-form-problem").isEmpty());
                dialog->setProperty(kImageWidthProperty, dialog->width());
                expectButtonLabelsFit(*dialog);
                expectTextsWhole(*dialog);
                expectTextsUncut(*dialog);
                expectFieldsShowText(*dialog);
                EXPECT_TRUE(saveScreenImage(dialog, QStringLiteral("customer-form-page"), QString::fromLatin1(form)));
                dialog->reject();
                settle();
                // Each pass must end with its form closed, because the next one looks for a dialog
                // under the same key.
                ASSERT_TRUE(open.closed());
            }
        }
    }
    // The loops finish on dark Arabic and the look is shared by the whole process, so light
    // English is put back for whatever runs next.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

}  // namespace
}  // namespace tovera
