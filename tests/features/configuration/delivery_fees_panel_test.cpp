/*
 * Tests the delivery fee rules and the panel that lists, adds, edits and turns fees on or off.
 * checkDeliveryFee is checked by itself with a table of inputs. The panel tests fill a fake
 * service first, build the panel over the fixture's client, wait for the first list and then press
 * buttons and type as a user would. They compare the texts shown with the request bodies the
 * service received. Answers are held, lost or refused on purpose to look at the states in between,
 * and such a step must be set up before the click that sends the request.
 */
#include <QLineEdit>
#include <QTest>

#include "features/auth/owner_flow_fixture.h"
#include "features/configuration/delivery_fee_dialog.h"
#include "features/configuration/delivery_fees_panel.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

// Path of the list and of adding a fee. A single fee's own path is this one followed by "/" and
// its id, so an answer scripted for one does not touch the other.
constexpr char kFees[] = "/api/v1/pos/delivery-fees";
const QString kSaved = QStringLiteral("Saved. Main and its terminals follow it within a few minutes once online.");
const QString kNote = QStringLiteral("Leave both empty for a fee without a radius. From must be less than To.");

// An absent bound becomes a JSON null and not a missing key. The id and the price are fixed
// because the rules tested below look at the name and the range of the other fees.
DeliveryFee fee(const char* name, std::optional<std::string> from, std::optional<std::string> to) {
    return DeliveryFee::fromJson({{"id", "f"}, {"name", name}, {"price", "10"}, {"from_km", from ? Json(*from) : Json()},
                                  {"to_km", to ? Json(*to) : Json()}});
}

TEST(DeliveryFeeCheckTest, EveryRuleInItsOrder) {
    // problem is the English text expected, or nullopt when the input is accepted. overlap is set
    // just for the rows where the range crosses that of another fee.
    struct Row {
        QString name, price, from, to;
        std::optional<QString> problem;
        bool overlap = false;
    };
    const QString price = QStringLiteral("Price must be 0 or more, with at most two decimals.");
    const QString distances = QStringLiteral("Distances are in km, 0 or more.");
    const QString order = QStringLiteral("From must be less than To.");
    const QString both = QStringLiteral("Give both From and To, or leave both empty.");
    // The price rows fix the accepted form: no leading zero before another digit, no bare point,
    // no sign, no thousands comma, no Arabic digits and at most 13 digits before the point. So "
    // 1234567890123.99 " passes with its outer spaces and 12345678901234 does not. Distances are
    // tighter: 1234567 is refused although it is less than 1234568. Bounds compare by value and
    // not by text, so 5 and 5.00 count as equal and break the From/To rule.
    const std::vector<Row> rows = {
        {"Near", "0", "", "", std::nullopt},
        {"  ", "5", "", "", QStringLiteral("Name is required.")},
        {"Near", "00", "", "", price},
        {"Near", "01", "", "", price},
        {"Near", "1.", "", "", price},
        {"Near", ".5", "", "", price},
        {"Near", "-1", "", "", price},
        {"Near", "1,000", "", "", price},
        {"Near", "1.234", "", "", price},
        {"Near", "١٠", "", "", price},
        {"Near", " 1234567890123.99 ", "", "", std::nullopt},
        {"Near", "12345678901234", "", "", price},
        {"Near", "5", "3", "", both},
        {"Near", "5", "", "3", both},
        {"Near", "5", "1234567", "1234568", distances},
        {"Near", "5", "1.234", "3", distances},
        {"Near", "5", "5", "5.00", order},
        {"Near", "5", "6", "5", order},
        // Touching the other fee's range at 5 is allowed; crossing into it is not.
        {"Near", "5", "0", "5", std::nullopt},
        {"Near", "5", "10.00", "12", std::nullopt},
        {"Near", "5", "4.99", "6", QStringLiteral("This radius overlaps Middle (5–10 km)."), true},
        {"Near", "5", "6", "7", QStringLiteral("This radius overlaps Middle (5–10 km)."), true},
        {"Near", "5", "0", "100", QStringLiteral("This radius overlaps Middle (5–10 km)."), true},
    };
    // Anywhere has no range and so overlaps nothing. Middle covers 5 to 10: a range from 4.99 to 6
    // crosses it because 4.99 is below 10 and 6 is above 5, while 10.00 to 12 merely touches its
    // end.
    const std::vector<DeliveryFee> others = {fee("Anywhere", std::nullopt, std::nullopt), fee("Middle", "5", "10")};
    for (const Row& row : rows) {
        SCOPED_TRACE((row.name + u'|' + row.price + u'|' + row.from + u'|' + row.to).toStdString());
        const DeliveryFeeCheck check = checkDeliveryFee({row.name, row.price, row.from, row.to}, others);
        // The table compares the English text alone; the Arabic wording is checked once after the
        // loop.
        EXPECT_EQ(check.problem ? std::optional(check.problem->en) : std::nullopt, row.problem);
        EXPECT_EQ(check.overlap, row.overlap);
    }
    const DeliveryFeeCheck arabic = checkDeliveryFee({"Near", "5", "4", "6"}, others);
    ASSERT_TRUE(arabic.problem);
    // The two escapes are the Unicode left-to-right isolate and its end. They keep 5–10 reading
    // from left to right inside the right-to-left sentence, so they are part of the expected text.
    EXPECT_EQ(arabic.problem->ar, QStringLiteral("هذا النطاق يتداخل مع Middle (\u20665–10\u2069 كم)."));
}

class DeliveryFeesPanelTest : public OwnerFlowFixture {
protected:
    std::unique_ptr<DeliveryFeesPanel> makePanel() {
        // The fees source holds a pointer to the fixture's client, so the panel must not outlive
        // the fixture. The tests keep it in a local variable, which goes first. The formatter puts
        // EGP in front of the price and leaves its digits alone, which is why the list shows four
        // decimals.
        return std::make_unique<DeliveryFeesPanel>(std::make_shared<CloudDeliveryFees>(&client_, *controller_->response()),
                                                   [](const std::string& price) { return QStringLiteral("EGP ") + QString::fromStdString(price); });
    }
    static void showListed(DeliveryFeesPanel& panel) {
        showAt(panel, 460, 600);
        // Both parts are needed: rows() is empty until a first list has arrived, and busy() covers
        // a step still running. A failed ASSERT here leaves this helper alone, not the calling
        // test.
        ASSERT_TRUE(waitUntil([&] { return panel.rows() && !panel.busy(); }));
    }
    static bool shows(QWidget& in, const QString& text) {
        for (TextView* view : in.findChildren<TextView*>()) {
            // isVisibleTo asks whether the view would show if its ancestor did, so this also works
            // on a panel that has not been shown yet. The text must match in full.
            if (view->text() == text && view->isVisibleTo(&in)) return true;
        }
        return false;
    }
    // Finds the first button of that object name that is not hidden. A missing one is reported
    // with its key, so the failure tells which button was expected.
    static QAbstractButton* button(QWidget& in, const QString& key) {
        for (QAbstractButton* found : in.findChildren<QAbstractButton*>(key)) {
            if (found->isVisibleTo(&in)) return found;
        }
        ADD_FAILURE() << key.toStdString();
        return nullptr;
    }
    static QString keyOf(const char* prefix, const std::string& id) {
        return QLatin1String(prefix) + QString::fromStdString(id);
    }
    // Opens the dialog with the button of `key`.
    static TvFormDialog* open(DeliveryFeesPanel& panel, const QString& key) {
        button(panel, key)->click();
        settle();
        // The search starts at the panel's window because the dialog need not be a child of the
        // panel. The result is null when no dialog opened, which the callers check before their
        // first use of it.
        return panel.window()->findChild<TvFormDialog*>(QStringLiteral("delivery-fee-dialog"));
    }
    // Types into the dialog's field as a user would, after emptying it.
    static void type(TvFormDialog& dialog, const char* field, const QString& text) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("delivery-fee-%1").arg(QLatin1String(field)));
        ASSERT_NE(edit, nullptr);
        // Real key events are sent so that the dialog reacts as it does to a user. With an empty
        // text no key follows the Backspace and the field stays empty, which is how the bounds are
        // cleared further down.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
};

TEST_F(DeliveryFeesPanelTest, ListsEachFeeWithItsRangeStateAndPriceAndAddWaitsForTheFirstList) {
    const std::string near = service_.addDeliveryFee("Near", "15.0000", "0", "5");
    const std::string far = service_.addDeliveryFee("Anywhere", "40.0000", std::nullopt, std::nullopt, "STOPPED");
    std::unique_ptr<DeliveryFeesPanel> panel = makePanel();
    // The panel has been built but not shown here, so these two checks see the state before any
    // list has arrived.
    EXPECT_TRUE(shows(*panel, QStringLiteral("Reading the delivery fees…")));
    EXPECT_FALSE(panel->findChild<QAbstractButton*>(QStringLiteral("delivery-fee-add"))->isEnabled());
    showListed(*panel);
    EXPECT_TRUE(shows(*panel, QStringLiteral("0–5 km")));
    EXPECT_TRUE(shows(*panel, QStringLiteral("No radius · Turned off")));
    EXPECT_TRUE(shows(*panel, QStringLiteral("EGP 15.0000")));
    EXPECT_EQ(button(*panel, keyOf("delivery-fee-toggle-", near))->text(), QStringLiteral("Turn off"));
    EXPECT_EQ(button(*panel, keyOf("delivery-fee-toggle-", far))->text(), QStringLiteral("Turn on"));
    EXPECT_TRUE(button(*panel, QStringLiteral("delivery-fee-add"))->isEnabled());

    // While a step runs every control waits and the progress line shows.
    service_.deliverNext(std::string(kFees) + "/" + near, FakeAnswer::Delivery::held);
    button(*panel, keyOf("delivery-fee-toggle-", near))->click();
    ASSERT_TRUE(waitUntil([&] { return cloud_.holding(); }));
    // The keys mix the row being changed, another row and the Add button, to show that the wait is
    // not limited to the row pressed.
    for (const QString& key : {keyOf("delivery-fee-toggle-", near), keyOf("delivery-fee-edit-", far), QStringLiteral("delivery-fee-add")}) {
        EXPECT_FALSE(button(*panel, key)->isEnabled()) << key.toStdString();
    }
    EXPECT_TRUE(panel->findChild<QWidget*>(QStringLiteral("busy-bar"))->isVisibleTo(panel.get()));
    cloud_.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !panel->busy(); }));
    // The change sends the new status and the row version known from the list, without the fee's
    // other fields.
    EXPECT_EQ(bodiesTo(std::string(kFees) + "/" + near, "PATCH"),
              std::vector<std::string>{R"({"status":"STOPPED","expected_row_version":1})"});
    EXPECT_TRUE(shows(*panel, QStringLiteral("0–5 km · Turned off")));
    EXPECT_TRUE(shows(*panel, kSaved));
}

TEST_F(DeliveryFeesPanelTest, AnEmptyListSaysSo) {
    std::unique_ptr<DeliveryFeesPanel> panel = makePanel();
    showListed(*panel);
    // An empty list is a valid answer with its own text, different from the reading text shown
    // before it.
    EXPECT_TRUE(shows(*panel, QStringLiteral("No delivery fees yet. Without one in use, a Delivery order adds 0 and still "
                                             "prints the delivery line.")));
}

TEST_F(DeliveryFeesPanelTest, SavingAgainAfterALostAnswerAddsTheFeeOnce) {
    std::unique_ptr<DeliveryFeesPanel> panel = makePanel();
    showListed(*panel);
    TvFormDialog* dialog = open(*panel, QStringLiteral("delivery-fee-add"));
    ASSERT_NE(dialog, nullptr);
    // Save starts disabled because the empty name and price do not pass the rules yet.
    EXPECT_FALSE(dialog->submitButton()->isEnabled());
    type(*dialog, "name", QStringLiteral(" Near "));
    type(*dialog, "price", QStringLiteral("15.5"));
    type(*dialog, "from", QStringLiteral("0"));
    type(*dialog, "to", QStringLiteral("5"));
    // The request reaches the service but the connection closes without an answer. The dialog must
    // report a failure although the fee has been stored, which the size of 1 below confirms.
    service_.deliverNext(kFees, FakeAnswer::Delivery::closeAfterRequest);
    dialog->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->submitButton()->isEnabled(); }));
    EXPECT_TRUE(shows(*dialog, QStringLiteral("The delivery fees could not be read or saved. Check the internet and try again.")));
    ASSERT_EQ(service_.deliveryFees().size(), 1u);

    // The QPointer becomes null once the dialog is destroyed, so it can be waited on after dialog
    // itself may no longer be used.
    const QPointer<TvFormDialog> shown(dialog);
    dialog->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return shown.isNull(); }));
    ASSERT_TRUE(waitUntil([&] { return panel->rows() && panel->rows()->size() == 1 && !panel->busy(); }));
    const std::vector<std::string> bodies = bodiesTo(kFees);
    ASSERT_EQ(bodies.size(), 2u);
    // Equal bodies mean the second attempt repeats the request id of the first. That lets the
    // service see one and the same fee, so its count stays at 1 after two requests.
    EXPECT_EQ(bodies[0], bodies[1]);
    const Json sent = Json::parse(bodies[0]);
    std::vector<std::string> keys;
    for (const auto& [key, value] : sent.items()) keys.push_back(key);
    // The expected order is not alphabetical, so the comparison also covers the order in which the
    // keys were sent.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "price", "from_km", "to_km", "request_id"}));
    // The name was typed as " Near "; its outer spaces are gone before it is sent.
    EXPECT_EQ(sent.at("name"), "Near");
    EXPECT_EQ(service_.deliveryFees().size(), 1u);
    EXPECT_TRUE(shows(*panel, kSaved));

    // A new dialog is a new fee with a new request id.
    dialog = open(*panel, QStringLiteral("delivery-fee-add"));
    type(*dialog, "name", QStringLiteral("Far"));
    type(*dialog, "price", QStringLiteral("30"));
    const QPointer<TvFormDialog> second(dialog);
    service_.deliverNext(kFees, FakeAnswer::Delivery::held);
    dialog->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cloud_.holding(); }));
    // While it saves the dialog cannot be dismissed.
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    // Escape must have left the dialog alive; this stops the test before it goes on with a closed
    // one.
    ASSERT_FALSE(second.isNull());
    cloud_.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return second.isNull() && panel->rows()->size() == 2 && !panel->busy(); }));
    // back() is the latest body, the one from the second dialog, while sent still holds the first
    // fee.
    EXPECT_NE(Json::parse(bodiesTo(kFees).back()).at("request_id"), sent.at("request_id"));
}

TEST_F(DeliveryFeesPanelTest, TheDialogShowsAnOverlapWithAFeeInUseButNotWithItselfOrATurnedOffFee) {
    service_.addDeliveryFee("Middle", "10.0000", "5", "10");
    service_.addDeliveryFee("Old", "10.0000", "0", "20", "STOPPED");
    // Near ends at 5 where Middle begins, so the two only touch. Old spans 0 to 20 and would cover
    // both, but it is turned off.
    const std::string near = service_.addDeliveryFee("Near", "5.0000", "0", "5");
    std::unique_ptr<DeliveryFeesPanel> panel = makePanel();
    showListed(*panel);
    TvFormDialog* dialog = open(*panel, keyOf("delivery-fee-edit-", near));
    ASSERT_NE(dialog, nullptr);
    // Its own range and the turned-off fee's are no overlap; the price as
    // listed has four decimals and must be shortened before it can be saved.
    EXPECT_TRUE(shows(*dialog, kNote));
    EXPECT_FALSE(dialog->submitButton()->isEnabled());
    type(*dialog, "price", QStringLiteral("5"));
    EXPECT_TRUE(dialog->submitButton()->isEnabled());
    // Raising To from 5 to 6 moves the range into Middle's 5 to 10. The overlap text then takes
    // the place of the note.
    type(*dialog, "to", QStringLiteral("6"));
    EXPECT_TRUE(shows(*dialog, QStringLiteral("This radius overlaps Middle (5–10 km).")));
    EXPECT_FALSE(shows(*dialog, kNote));
    EXPECT_FALSE(dialog->submitButton()->isEnabled());
    // From is still 0, so 0.00 breaks the rule that From is less than To. It no longer reaches
    // Middle, hence no overlap text.
    type(*dialog, "to", QStringLiteral("0.00"));
    // Another broken rule keeps Save off but the note stays.
    EXPECT_TRUE(shows(*dialog, kNote));
    EXPECT_FALSE(dialog->submitButton()->isEnabled());

    // Clearing both bounds asks the service to remove the range.
    type(*dialog, "from", {});
    type(*dialog, "to", {});
    const QPointer<TvFormDialog> shown(dialog);
    dialog->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return shown.isNull(); }));
    ASSERT_TRUE(waitUntil([&] { return !panel->busy(); }));
    // Cleared bounds are sent as explicit nulls and not left out, since a missing key would not
    // tell the service to remove them. The price is the shortened 5 typed above.
    EXPECT_EQ(bodiesTo(std::string(kFees) + "/" + near, "PATCH"),
              std::vector<std::string>{R"({"name":"Near","price":"5","from_km":null,"to_km":null,"expected_row_version":1})"});
    EXPECT_TRUE(service_.feeAt(near)->at("from_km").is_null());
}

TEST_F(DeliveryFeesPanelTest, RefusalsOfTheServiceGiveTheirOwnWords) {
    const std::string middle = service_.addDeliveryFee("Middle", "10.0000", "5", "10");
    const std::string old = service_.addDeliveryFee("Old", "10.0000", "0", "20", "STOPPED");
    std::unique_ptr<DeliveryFeesPanel> panel = makePanel();
    showListed(*panel);
    // Turning on a fee whose range overlaps one in use: the service's check.
    button(*panel, keyOf("delivery-fee-toggle-", old))->click();
    ASSERT_TRUE(waitUntil([&] { return !panel->busy(); }));
    // This text comes from the service's refusal and names no distances, unlike the dialog's own
    // check, which adds (5–10 km).
    EXPECT_TRUE(shows(*panel, QStringLiteral("This radius overlaps Middle. Fees in use cannot cover the same distance.")));
    EXPECT_FALSE(shows(*panel, kSaved));

    // Someone changed the fee after the list: the dialog keeps its fields and says so.
    TvFormDialog* dialog = open(*panel, keyOf("delivery-fee-edit-", middle));
    ASSERT_NE(dialog, nullptr);
    // The refusal is set on this fee's own path before Save is pressed, so it meets the change and
    // not a list read.
    service_.refuseNext(std::string(kFees) + "/" + middle, FakeAnswer::problem(409, "ROW_VERSION_CONFLICT", "Changed first"));
    type(*dialog, "price", QStringLiteral("12"));
    dialog->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->submitButton()->isEnabled(); }));
    EXPECT_TRUE(shows(*dialog, QStringLiteral("Someone changed the delivery fees first. Here they are again; try once more.")));
    // The typed 12 must survive the refusal, so that trying again does not mean typing it again.
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("delivery-fee-price"))->text(), QStringLiteral("12"));
    dialog->cancelButton()->click();
    settle();

    // A list that fails keeps the rows shown.
    service_.refuseNext(kFees, FakeAnswer::problem(500, "BROKEN", "Broken"));
    button(*panel, keyOf("delivery-fee-toggle-", old))->click();
    ASSERT_TRUE(waitUntil([&] { return !panel->busy(); }));
    EXPECT_EQ(panel->rows()->size(), 2u);
    // The reason for the refused toggle stays on screen; the failed list after it does not replace
    // it.
    EXPECT_TRUE(shows(*panel, QStringLiteral("This radius overlaps Middle. Fees in use cannot cover the same distance.")));
}

}  // namespace
}  // namespace tovera::test
