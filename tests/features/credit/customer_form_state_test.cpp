/*
 * Exercises the state behind the customer form with no widgets involved. A CustomerFormUse says
 * which customer is being changed, if any, and which sections are shown; a CustomerFormState is
 * built from it, edited through its members and then saved. save() either gives the fields and
 * addresses to send, or gives nothing and leaves the reason in problem(), so problem() is read
 * after it. Fields are mostly compared as JSON text, which checks the order of members and the
 * absence of others along with the values.
 */
#include <gtest/gtest.h>

#include <functional>

#include "features/credit/customer_form_state.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// A customer of the customers page as the service lists one.
Json saraRow() {
    // Amounts come as strings with four decimals. The discount has a kind but is switched off and
    // points are on, so a test can reach another situation by replacing one or two members.
    return {{"name", "Sara"},           {"phone_normalized", "01001234567"}, {"id_number", "29901011234567"},
            {"status", "ACTIVE"},       {"discount_kind", "PERCENT"},        {"discount_value", "12.5000"},
            {"discount_active", false}, {"loyalty_active", true},            {"is_walk_in", false},
            {"on_account", true},       {"credit_limit", "100.0000"}};
}

// The row is taken by value, so the caller's copy stays as it was. A member given as nullptr is
// stored as JSON null and not removed; a test that needs it gone has to erase it.
Json with(Json row, const Json& members) {
    for (const auto& [key, value] : members.items()) row[key] = value;
    return row;
}

// Having no customer is what makes this a new one. The status switch is left out here and appears
// only in pageChange.
CustomerFormUse pageNew(bool creditOpen = true) { return {.showDiscount = true, .showAccount = creditOpen}; }
CustomerFormUse pageChange(Json row, bool creditOpen = true) {
    return {.customer = std::move(row), .showDiscount = true, .showStatus = true, .showAccount = creditOpen};
}

// Fills in a name and a phone only where they are empty, so a case reaches the rule it is about
// instead of stopping at a required field. Saved values win: a state built from saraRow() stays
// Sara with her own number.
CustomerFormState named(CustomerFormUse use) {
    CustomerFormState state(std::move(use));
    if (state.name.isEmpty()) state.name = QStringLiteral("Mona");
    if (state.phone.isEmpty()) state.phone = QStringLiteral("01012345678");
    return state;
}

// No problem reads as an empty string, which lets a table use one comparison for accepted and
// refused rows.
QString englishProblem(const CustomerFormState& state) { return state.problem() ? state.problem()->en : QString(); }

TEST(CustomerFormState, AChangedCustomerOpensWithItsSavedValuesInPlainForm) {
    CustomerFormState sara(pageChange(saraRow()));
    EXPECT_EQ(sara.name, "Sara");
    EXPECT_EQ(sara.idNumber, "29901011234567");
    EXPECT_EQ(sara.discountKind(), CustomerDiscountKind::percent);
    // The saved "12.5000" opens without its trailing zeros, and the limit below likewise turns
    // from "100.0000" into "100". An untouched save therefore sends the short form.
    EXPECT_EQ(sara.discountValue, "12.5");
    EXPECT_FALSE(sara.discountActive);
    EXPECT_TRUE(sara.active);
    EXPECT_TRUE(sara.onAccount);
    EXPECT_EQ(sara.creditLimit, "100");
    EXPECT_TRUE(sara.creditLimitShown());

    // A limit that arrives as "100", without a point, must keep its zeros. A discount kind the
    // form does not know opens as none, and a status of BLOCKED opens as not active.
    const Json blocked = with(saraRow(), {{"status", "BLOCKED"}, {"credit_limit", "100"}, {"discount_kind", "OTHER"}});
    CustomerFormState other(pageChange(blocked));
    EXPECT_FALSE(other.active);
    EXPECT_EQ(other.creditLimit, "100");
    EXPECT_EQ(other.discountKind(), CustomerDiscountKind::none);
    Json bare = saraRow();
    // Erased and null are two different gaps: a status that is absent means active, while an
    // on_account that is null means off.
    bare.erase("status");
    bare["on_account"] = nullptr;
    CustomerFormState unset(pageChange(bare));
    EXPECT_TRUE(unset.active) << "a row without a status is active";
    EXPECT_FALSE(unset.onAccount);
}

TEST(CustomerFormState, TheDiscountIsCheckedOnlyWhenAKindIsChosen) {
    // An empty sent marks a row that must be refused, and then problem holds the sentence
    // expected. For accepted rows it is the other way round.
    struct Case {
        CustomerDiscountKind kind;
        QString typed;
        QString problem;
        std::string sent;
    };
    const QString aboveZero = QStringLiteral("Enter a discount above 0.");
    // The ceiling of 100 is included and holds for percentages only: 100 passes, 100.5 does not,
    // and a fixed 250 does. Blanks around the number go, but the rest is sent as typed, so " 12.50
    // " becomes "12.50" and not 12.5. The Arabic-Indic digit is refused. With no kind chosen the
    // junk value is not read and the three members go out as null, null and false.
    const std::vector<Case> cases = {
        {CustomerDiscountKind::percent, "100", {}, R"("discount_kind":"PERCENT","discount_value":"100","discount_active":true)"},
        {CustomerDiscountKind::percent, " 12.50 ", {}, R"("discount_kind":"PERCENT","discount_value":"12.50","discount_active":true)"},
        {CustomerDiscountKind::percent, "100.5", "A percentage discount is at most 100.", {}},
        {CustomerDiscountKind::percent, "0.0", aboveZero, {}},
        {CustomerDiscountKind::fixed, "250", {}, R"("discount_kind":"FIXED","discount_value":"250","discount_active":true)"},
        {CustomerDiscountKind::fixed, "0", aboveZero, {}},
        {CustomerDiscountKind::fixed, "", aboveZero, {}},
        {CustomerDiscountKind::fixed, "-5", aboveZero, {}},
        {CustomerDiscountKind::fixed, "5%", aboveZero, {}},
        {CustomerDiscountKind::fixed, QStringLiteral("٥"), aboveZero, {}},
        {CustomerDiscountKind::none, "junk", {}, R"("discount_kind":null,"discount_value":null,"discount_active":false)"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.typed.toStdString());
        CustomerFormState state = named(pageNew());
        // For a new customer choosing a kind also switches the discount on, which is why the
        // expected text has discount_active true although nothing here sets it.
        state.chooseDiscountKind(each.kind);
        state.discountValue = each.typed;
        const std::optional<CustomerFormResult> result = state.save();
        EXPECT_EQ(englishProblem(state), each.problem);
        if (!each.sent.empty()) {
            ASSERT_TRUE(result);
            // The name and phone in front come from named(). Nothing about an account follows,
            // since the switch was left off.
            EXPECT_EQ(WireJson::javascript(result->fields),
                      R"({"name":"Mona","phone_normalized":"01012345678",)" + each.sent + "}");
        }
    }
    // Each problem carries both languages at once, so the Arabic text can be checked without
    // changing the locale.
    CustomerFormState arabic = named(pageNew());
    arabic.chooseDiscountKind(CustomerDiscountKind::percent);
    arabic.discountValue = QStringLiteral("101");
    arabic.save();
    EXPECT_EQ(arabic.problem()->ar, QStringLiteral("الخصم بالنسبة لا يزيد على 100."));
}

TEST(CustomerFormState, ACreditLimitIsDigitsWithAtMostTwoDecimalsAboveZero) {
    // The edges: 0.01 is the smallest limit that fits two decimals, a third decimal is refused,
    // and a point needs digits after it. A thousands comma is refused rather than dropped, so
    // "1,500" does not pass as 1500.
    const std::vector<std::pair<QString, bool>> cases = {
        {"1500", true},      {"1500.5", true}, {"1500.50", true}, {" 0.01 ", true}, {"1500.555", false},
        {"0", false},        {"0.00", false},  {"-5", false},     {"1,500", false}, {"1500.", false},
        {QStringLiteral("١٥٠٠"), false}, {"", false},
    };
    for (const auto& [typed, taken] : cases) {
        SCOPED_TRACE(typed.toStdString());
        CustomerFormState state = named(pageNew());
        // The limit is checked only when this is on; the last case of the test leaves it off and
        // saves with -5 in the field.
        state.onAccount = true;
        state.creditLimit = typed;
        const std::optional<CustomerFormResult> result = state.save();
        EXPECT_EQ(englishProblem(state), taken ? QString() : QStringLiteral("Enter a credit limit above 0."));
        if (taken) {
            EXPECT_EQ(result->fields.at("on_account"), true);
            // The limit travels as the trimmed text, not as a number, so "1500.50" keeps its last
            // zero.
            EXPECT_EQ(result->fields.at("credit_limit"), typed.trimmed().toStdString());
        }
    }
    // Without buying on account the limit is not read.
    CustomerFormState off = named(pageNew());
    off.creditLimit = QStringLiteral("-5");
    EXPECT_TRUE(off.save());
}

TEST(CustomerFormState, EachUseSendsTheFieldsItShows) {
    struct Case {
        const char* name;
        CustomerFormUse use;
        // Runs between named() and save(), in the place of a user's changes to an opened form.
        std::function<void(CustomerFormState&)> edit;
        std::string fields;
    };
    // The row itself is off account, and its case below switches the account on, so an account
    // member in the result could only come from that edit.
    const Json walkIn = with(saraRow(), {{"is_walk_in", true}, {"on_account", false}});
    // What is left out matters as much as what is sent. An ID that was saved and then cleared goes
    // out as null, but a new customer without one has no id_number at all. Turning off a saved
    // account sends on_account false, while a new customer left off sends nothing. The limit goes
    // only with an account that is on, so "junk" beside a switched-off account does no harm. In
    // the phone-and-ID form an empty name is no problem, because the name is neither asked for nor
    // sent.
    const std::vector<Case> cases = {
        {"counter new", {}, [](CustomerFormState& s) { s.idNumber = "2990101 1234567"; },
         R"({"name":"Mona","phone_normalized":"01012345678","id_number":"29901011234567"})"},
        {"page new, no kind, account left off", pageNew(), [](CustomerFormState&) {},
         R"({"name":"Mona","phone_normalized":"01012345678","discount_kind":null,"discount_value":null,"discount_active":false})"},
        {"page new on account", pageNew(), [](CustomerFormState& s) { s.onAccount = true; s.creditLimit = " 2500 "; },
         R"({"name":"Mona","phone_normalized":"01012345678","discount_kind":null,"discount_value":null,"discount_active":false,"on_account":true,"credit_limit":"2500"})"},
        {"change: ID cleared, blocked, account turned off", pageChange(saraRow()),
         [](CustomerFormState& s) { s.idNumber.clear(); s.active = false; s.onAccount = false; s.creditLimit = "junk"; },
         R"({"name":"Sara","phone_normalized":"01001234567","id_number":null,"status":"BLOCKED","discount_kind":"PERCENT","discount_value":"12.5","discount_active":false,"on_account":false})"},
        {"change kept", pageChange(saraRow()), [](CustomerFormState&) {},
         R"({"name":"Sara","phone_normalized":"01001234567","id_number":"29901011234567","status":"ACTIVE","discount_kind":"PERCENT","discount_value":"12.5","discount_active":false,"on_account":true,"credit_limit":"100"})"},
        {"walk-in never sends the account", pageChange(walkIn), [](CustomerFormState& s) { s.onAccount = true; },
         R"({"name":"Sara","phone_normalized":"01001234567","id_number":"29901011234567","status":"ACTIVE","discount_kind":"PERCENT","discount_value":"12.5","discount_active":false})"},
        {"no credit section", pageChange(saraRow(), false), [](CustomerFormState& s) { s.onAccount = false; },
         R"({"name":"Sara","phone_normalized":"01001234567","id_number":"29901011234567","status":"ACTIVE","discount_kind":"PERCENT","discount_value":"12.5","discount_active":false})"},
        {"phone and ID only, nameless", {.customer = Json{{"name", ""}, {"id_number", "AB123456"}}, .phoneAndIdOnly = true},
         [](CustomerFormState& s) { s.name.clear(); s.idNumber.clear(); },
         R"({"phone_normalized":"01012345678","id_number":null})"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The use is copied into the state, so an edit reaches neither the table nor the rows
        // after it.
        CustomerFormState state = named(each.use);
        each.edit(state);
        const std::optional<CustomerFormResult> result = state.save();
        ASSERT_TRUE(result) << englishProblem(state).toStdString();
        EXPECT_EQ(WireJson::javascript(result->fields), each.fields);
    }
}

TEST(CustomerFormState, TheWalkInSeesTheNoteAndNoAccount) {
    // This row still says on_account true, so the account and its limit stay hidden because of
    // is_walk_in and not because the switch is off.
    const CustomerFormState walkIn(pageChange(with(saraRow(), {{"is_walk_in", true}})));
    EXPECT_TRUE(walkIn.walkInNoteShown());
    EXPECT_FALSE(walkIn.accountShown());
    EXPECT_FALSE(walkIn.creditLimitShown());
    const CustomerFormState closed(pageChange(with(saraRow(), {{"is_walk_in", true}}), false));
    EXPECT_FALSE(closed.walkInNoteShown()) << "without the credit section there is no account to explain";
    const CustomerFormState sara(pageChange(saraRow()));
    EXPECT_FALSE(sara.walkInNoteShown());
    EXPECT_TRUE(sara.accountShown());
}

TEST(CustomerFormState, AChosenKindTurnsTheDiscountOnOnlyForACustomerWithoutOne) {
    CustomerFormState fresh(pageNew());
    EXPECT_FALSE(fresh.discountDetailsShown());
    fresh.chooseDiscountKind(CustomerDiscountKind::fixed);
    EXPECT_TRUE(fresh.discountActive);
    EXPECT_TRUE(fresh.discountDetailsShown());
    fresh.discountValue = QStringLiteral("20");
    // Going back to none hides the details without clearing them.
    fresh.chooseDiscountKind(CustomerDiscountKind::none);
    EXPECT_FALSE(fresh.discountDetailsShown());
    EXPECT_EQ(fresh.discountValue, "20") << "the typed value stays";

    // What counts is the kind the customer was saved with, not whether the customer is new. Sara
    // has a saved kind with the discount off, so another kind leaves it off; a saved customer
    // whose kind is null is treated like a new one.
    CustomerFormState sara(pageChange(saraRow()));
    sara.chooseDiscountKind(CustomerDiscountKind::fixed);
    EXPECT_FALSE(sara.discountActive);
    CustomerFormState kindless(pageChange(with(saraRow(), {{"discount_kind", nullptr}})));
    kindless.chooseDiscountKind(CustomerDiscountKind::percent);
    EXPECT_TRUE(kindless.discountActive);
}

TEST(CustomerFormState, ThePointsNoticeWarnsOnlyWhenTheDiscountWouldTurnPointsOff) {
    struct Case {
        const char* name;
        CustomerFormUse use;
        bool switchOn;
        bool shown;
    };
    // The notice needs a discount that is on now and was not on in the saved row, for a customer
    // who is not the walk-in and whose points are not already off. A null loyalty_active counts as
    // points on. The counter form has no discount section, so it gives no notice.
    const std::vector<Case> cases = {
        {"new customer", pageNew(), true, true},
        {"new customer, discount left off", pageNew(), false, false},
        {"points on, discount turned on", pageChange(saraRow()), true, true},
        {"points missing", pageChange(with(saraRow(), {{"loyalty_active", nullptr}})), true, true},
        {"points off", pageChange(with(saraRow(), {{"loyalty_active", false}})), true, false},
        {"discount was on already", pageChange(with(saraRow(), {{"discount_active", true}})), true, false},
        {"walk-in", pageChange(with(saraRow(), {{"is_walk_in", true}})), true, false},
        {"counter", {}, true, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        CustomerFormState state(each.use);
        // Sara's rows already have a kind and keep it. The switch has to be set after this line,
        // because choosing a kind for a new customer turns it on and would undo the row that
        // leaves it off.
        if (state.discountKind() == CustomerDiscountKind::none) state.chooseDiscountKind(CustomerDiscountKind::percent);
        state.discountActive = each.switchOn;
        EXPECT_EQ(state.pointsNoticeShown(), each.shown);
    }
}

TEST(CustomerFormState, SavedAddressesAreListedAndNewOnesCountAfterThem) {
    CustomerFormUse use = pageChange(saraRow());
    // The second address has a null building number and a blank city. Such parts are skipped along
    // with their commas, which gives "Nile St, Cairo".
    use.savedAddresses = {
        {{"street", "Tahrir"}, {"building_number", "12"}, {"region_city", "Dokki"}, {"governorate", "Giza"}},
        {{"street", "Nile St"}, {"building_number", nullptr}, {"region_city", " "}, {"governorate", "Cairo"}},
    };
    CustomerFormState state(use);
    EXPECT_EQ(state.savedAddressLines(), (std::vector<QString>{"Tahrir, 12, Dokki, Giza", "Nile St, Cairo"}));
    // The index counts new blocks from zero and the number shown counts on from the saved ones: 2
    // saved + 0 + 1 = 3.
    EXPECT_EQ(state.newAddressNumber(0), 3);
    // Three blocks, of which the middle one stays blank throughout. The parts are in the order
    // governorate, city, street, building and landmark.
    state.newAddresses.resize(3);
    state.newAddresses[0].parts = {"Giza", "Haram", "King Faisal", "7", ""};
    // A landmark alone is enough to make a block count as begun, so its four required parts are
    // now missing and the save is refused.
    state.newAddresses[2].parts = {"", "", "", "", "Near the mosque"};
    EXPECT_FALSE(state.save());
    EXPECT_EQ(englishProblem(state), "Fill governorate, city, street and building for each address, or remove it.");
    state.newAddresses[2].parts = {"Cairo", "Maadi", "Road 9", "3", " Corner "};
    const std::optional<CustomerFormResult> result = state.save();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->addresses.size(), 2u) << "the blank block is dropped";
    // Dropping the blank middle block keeps the order of the others, so the third block is now at
    // index 1. An empty landmark is left out of the address, a filled one is trimmed, and the
    // recipient is the customer's name.
    EXPECT_FALSE(result->addresses[0].contains("landmark"));
    EXPECT_EQ(result->addresses[1].at("landmark"), "Corner");
    EXPECT_EQ(result->addresses[1].at("recipient_name"), "Sara");
}

}  // namespace
}  // namespace tovera
