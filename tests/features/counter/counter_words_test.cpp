/*
 * Checks the short texts and amounts the counter shows: units, order states, discounts, tax,
 * delivery, quick cash and ingredient names. Functions that take the language as an argument, or
 * need none, are run over tables in plain tests. The others read the current language, so their
 * tests use the look fixture, where a call to show changes the language for the expectations after
 * it. Amounts go in as decimal text and are compared as the finished wording, including the
 * invisible direction marks in Arabic.
 */
#include <gtest/gtest.h>

#include "features/counter/ingredient_names.h"
#include "features/counter/lot_discount_labels.h"
#include "features/counter/order_type_fields.h"
#include "features/counter/order_words.h"
#include "features/counter/quick_cash.h"
#include "ui/look_fixture.h"

namespace tovera {
namespace {

using CounterWords = test::LookTest;

// One code and optional name with the word expected in each language. A missing name and an empty
// one are separate inputs.
struct UnitCase {
    QString code;
    std::optional<QString> name;
    QString english;
    QString arabic;
};

// A name that is not blank outranks the code: BOX with " Strip " gives Strip. An empty name falls
// back to the code, so SACHET still gives Sachet. Lookup ignores outer spaces and case, but an
// unknown code without a name comes back untouched, spaces included, as " carton " shows.
TEST(UnitWords, TheTableOrTheGivenName) {
    const std::vector<UnitCase> cases = {
        {" box ", std::nullopt, "Box", "علبة"},
        {"SACHET", QStringLiteral(""), "Sachet", "كيس"},
        {"CARTON", std::nullopt, "CARTON", "CARTON"},
        {" carton ", std::nullopt, " carton ", " carton "},
        {"BOX", QStringLiteral("box"), "Box", "علبة"},
        {"BOX", QStringLiteral(" Strip "), "Strip", "شريط"},
        {"BOX", QStringLiteral("Blister"), "Blister", "Blister"},
        {"CARTON", QStringLiteral("patch"), "patch", "لاصقة"},
        // A pharmacy's own product named in English by its unit's name.
        {"EACH", QStringLiteral(" Jar "), "Jar", "برطمان"},
    };
    for (const UnitCase& row : cases) {
        EXPECT_EQ(unitWord(false, row.code, row.name), row.english) << row.code.toStdString();
        EXPECT_EQ(unitWord(true, row.code, row.name), row.arabic) << row.code.toStdString();
    }
    EXPECT_EQ(unitsWord("TABLET", false), "tablets");
    EXPECT_EQ(unitsWord(" tablet", true), QStringLiteral("قرص"));
    // An unknown code gives no value here, whereas unitWord hands the code back.
    EXPECT_EQ(unitsWord("CARTON", false), std::nullopt);
}

// English takes the singular only when the number equals one, however it is written: 1, 1.0 and
// 01. A half, a negative and unreadable text take the plural.
TEST(UnitWords, CountWordsFollowTheEnglishAndArabicCountRules) {
    const std::vector<std::pair<QString, QString>> english = {
        {"1", "box"}, {"1.0", "box"}, {"01", "box"}, {"2", "boxes"}, {"1,000", "boxes"}, {"abc", "boxes"}, {"0.5", "boxes"}, {"-1", "boxes"},
    };
    for (const auto& [count, word] : english) EXPECT_EQ(unitCountWord(count, false, "BOX", std::nullopt), word) << count.toStdString();
    const QString one = QStringLiteral("علبة");
    const QString many = QStringLiteral("علب");
    // The plural form goes with whole numbers whose last two digits are 3 to 10: 103 ends in 03
    // and 1,005 in 05, so both take it, while 11 and 100 do not. Fractions, negatives and
    // unreadable text keep the singular form.
    const std::vector<std::pair<QString, QString>> arabic = {
        {"1", one}, {"2", one}, {"11", one}, {"100", one}, {"2.5", one}, {"x", one}, {"3", many},
        {"10", many}, {"103", many}, {"1,005", many}, {" 7 ", many}, {"3.0", many}, {"-3", one},
    };
    for (const auto& [count, word] : arabic) EXPECT_EQ(unitCountWord(count, true, "BOX", std::nullopt), word) << count.toStdString();
    // The name decides the word even though the code is UNIT. A name or code outside the table has
    // no plural and stays as given.
    EXPECT_EQ(unitCountWord("5", true, "UNIT", QStringLiteral("strip")), QStringLiteral("شرائط"));
    EXPECT_EQ(unitCountWord("5", false, "UNIT", QStringLiteral("Blister")), "Blister");
    EXPECT_EQ(unitCountWord("5", false, "CARTON", std::nullopt), "CARTON");
}

TEST_F(CounterWords, OrderStatesInBothLanguages) {
    EXPECT_EQ(orderStateWord(OrderState::paymentPending), "Payment recorded");
    // A missing state has its own wording rather than an empty text.
    EXPECT_EQ(orderStateWord(std::nullopt), "Unknown state");
    show("ar", false);
    EXPECT_EQ(orderStateWord(OrderState::returnedPartially), QStringLiteral("مرتجع جزئيًا"));
    EXPECT_EQ(orderStateWord(OrderState::declined), QStringLiteral("مرفوض"));
}

TEST_F(CounterWords, LotDiscountLabels) {
    CounterChoice choice;
    choice.price = "1234.5000";
    choice.lotPercent = "10";
    EXPECT_EQ(lotWasLabel(choice), "was 1,234.50 · 10% off");
    // Exactly half a cent, so the row tells rounding half up, 24.75, from cutting off or rounding
    // half to even, which would both give 24.74.
    choice.price = "24.7450";
    EXPECT_EQ(lotWasLabel(choice), "was 24.75 · 10% off");
    // Put back because the same choice is read again after the switch to Arabic.
    choice.price = "1234.5000";
    // These two keys alone make no label; the parts come from the lot and customer keys used
    // below.
    EXPECT_EQ(lineDiscountLabel(Json{{"amount", "5"}, {"quoted_amount", "5"}}), std::nullopt);
    EXPECT_EQ(lineDiscountLabel(std::nullopt), std::nullopt);
    // The sign every discount reads with, on the counter, the orders and the receipt.
    const QString minus = QStringLiteral("-");
    EXPECT_EQ(lineDiscountLabel(Json{{"lot_quoted_amount", "5"}, {"lot_percent", "10"}, {"customer_amount", "2.5"}}),
              "Lot discount 10% " + minus + "5.00 · customer " + minus + "2.50");
    // Shown at the places money is shown, as the line total beside it.
    EXPECT_EQ(lineDiscountLabel(Json{{"customer_amount", "2.125"}}), "Customer discount " + minus + "2.13");
    // The amount may be a JSON number as well as text.
    EXPECT_EQ(lineDiscountLabel(Json{{"customer_amount", 3}}), "Customer discount " + minus + "3.00");
    // A zero or unreadable amount drops its part, and with no part left the result is no value,
    // not an empty label.
    EXPECT_EQ(lineDiscountLabel(Json{{"customer_amount", "0"}, {"lot_quoted_amount", "bad"}}), std::nullopt);
    show("ar", false);
    EXPECT_EQ(lotWasLabel(choice), QStringLiteral("كان 1,234.50 · خصم 10%"));
    // Each amount keeps its sign in front, and the percent stays on the line of its amount.
    EXPECT_EQ(lineDiscountLabel(Json{{"lot_quoted_amount", "3.1000"}, {"lot_percent", "5"}, {"customer_amount", "2.5"}}),
              QStringLiteral("خصم التشغيلة 5%\u00A0\u2066") + minus + QStringLiteral("3.10\u2069 · العميل \u2066") + minus +
                  QStringLiteral("2.50\u2069"));
    // U+2066 and U+2069 open and close a left-to-right isolate. Without it, right-to-left text
    // around the amount could move the minus to the other side of the digits.
    EXPECT_EQ(lineDiscountLabel(Json{{"customer_amount", "2.5"}}), QStringLiteral("خصم العميل \u2066") + minus + QStringLiteral("2.50\u2069"));
    // Only the EXCLUSIVE tax counts as added on top: 0.1250 rounds to 0.13. With the INCLUSIVE
    // 0.3070 counted too, the label would read 0.43.
    const CounterOrderLine stamped(Json{{"tax_snapshot", Json::array({{{"applied_inclusion_mode", "EXCLUSIVE"}, {"tax_amount", "0.1250"}},
                                                                      {{"applied_inclusion_mode", "INCLUSIVE"}, {"tax_amount", "0.3070"}}})}});
    EXPECT_EQ(lineTaxOnTopLabel(stamped), QStringLiteral("ضريبة مضافة \u2066+0.13\u2069"));
    show("en", false);
    EXPECT_EQ(lineTaxOnTopLabel(stamped), QStringLiteral("Tax on top +0.13"));
    // Tax that is already inside the price leaves nothing on top, so there is no label.
    EXPECT_EQ(lineTaxOnTopLabel(CounterOrderLine(Json{{"tax_snapshot", Json::array({{{"applied_inclusion_mode", "INCLUSIVE"},
                                                                                      {"tax_amount", "0.3070"}}})}})),
              std::nullopt);
}

TEST_F(CounterWords, OrderTypeAndDeliveryFeeWords) {
    EXPECT_EQ(orderTypeWord(QStringLiteral("DELIVERY")), "Delivery");
    EXPECT_EQ(orderTypeWord(QStringLiteral("ONLINE")), "Online");
    // The type is matched by exact case, and text that does not match reads the same as no type at
    // all.
    EXPECT_EQ(orderTypeWord(QStringLiteral("delivery")), "Pick-up");
    EXPECT_EQ(orderTypeWord(std::nullopt), "Pick-up");
    // The range starts at zero, which must still be shown as a bound and not be taken for a
    // missing one.
    const DeliveryFee banded = DeliveryFee::fromJson({{"id", "f1"}, {"name", "Near"}, {"price", "5"}, {"from_km", "0"}, {"to_km", "5"}});
    EXPECT_EQ(deliveryFeeRadius(banded), QStringLiteral("0\u20135 km"));
    EXPECT_EQ(deliveryFeeName(banded), "Near");
    EXPECT_EQ(deliveryFeeName(DeliveryFee::builtIn()), "Delivery");
    // The built-in fee has no distance range, and its name follows the language, while a stored
    // name is shown as it was entered.
    EXPECT_EQ(deliveryFeeRadius(DeliveryFee::builtIn()), std::nullopt);
    show("ar", false);
    // Beside Arabic words a Latin name and a range of numbers keep their own order.
    EXPECT_EQ(deliveryFeeRadius(banded), QStringLiteral("\u20660\u20135\u2069 كم"));
    EXPECT_EQ(deliveryFeeName(banded), QStringLiteral("\u2068Near\u2069"));
    EXPECT_EQ(deliveryFeeName(DeliveryFee::builtIn()), QStringLiteral("التوصيل"));
    EXPECT_EQ(orderTypeWord(std::nullopt), QStringLiteral("استلام"));
}

// The rows fit rounding the share up to the next multiple of 10, 50, 100 and 500 and dropping
// repeats. 1234.01 gives 1240, 1250, 1300 and 1500; 150.00 gives 150 twice, then 200 and 500.
// Zero, negative and unreadable shares give nothing, and neither does 12.345678, though the four
// decimals of 500.0000 are accepted.
TEST(QuickCash, WholeUnitsThenTheNextStepsWithoutRepeats) {
    const std::vector<std::pair<std::string, std::vector<int>>> cases = {
        {"37.50", {40, 50, 100, 500}},        {"150.00", {150, 200, 500}},          {"100.00", {100, 500}},
        {"600.00", {600, 1000}},              {"1234.01", {1240, 1250, 1300, 1500}}, {"0.01", {10, 50, 100, 500}},
        {"500.0000", {500}},                  {"0", {}},                           {"-5", {}},
        {"12.345678", {}},                    {"abc", {}},
    };
    for (const auto& [share, amounts] : cases) {
        std::vector<BigInteger> expected(amounts.begin(), amounts.end());
        EXPECT_EQ(quickCashAmounts(share), expected) << share;
    }
}

// English names change only as whole words. An underscore counts as part of a word, so
// acetaminophen_x stays, while é does not, so the name after it changes. All capitals stay
// capitals, a leading capital stays, and odd mixes become lower case. Arabic names are also
// replaced inside a word, so a joined prefix is kept in front of the new name.
TEST(EgyptianNames, EnglishWholeWordsInTheirCaseAndArabicLongestFirst) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"Acetaminophen 500", "Paracetamol 500"},
        {"ACETAMINOPHEN", "PARACETAMOL"},
        {"with acetaminophen.", "with paracetamol."},
        {"aCETAMINOPHEN", "paracetamol"},
        {"Norepinephrine and epinephrine", "Noradrenaline and adrenaline"},
        {"acetaminophens preacetaminophen", "acetaminophens preacetaminophen"},
        {"acetaminophen_x x_albuterol", "acetaminophen_x x_albuterol"},
        {"isoproterenol", "isoprenaline"},
        {QStringLiteral("نورإبينفرين"), QStringLiteral("نورأدرينالين")},
        {QStringLiteral("إبينفرين"), QStringLiteral("أدرينالين")},
        {QStringLiteral("والأسيتامينوفين"), QStringLiteral("والباراسيتامول")},
        {QStringLiteral("اسيتامينوفين"), QStringLiteral("باراسيتامول")},
        {QStringLiteral("إيزوبروتيرينول"), QStringLiteral("إيزوبروتيرينول")},
        {QStringLiteral("Glyburide / جليبوريد"), QStringLiteral("Glibenclamide / جليبنكلاميد")},
        {QStringLiteral("éalbuterol"), QStringLiteral("ésalbutamol")},
        {"nothing to change", "nothing to change"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(egyptianIngredientNames(text), shown) << text.toStdString();
}

}  // namespace
}  // namespace tovera
