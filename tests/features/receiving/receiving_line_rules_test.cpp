/*
 * Checks the rules that turn what is typed for a receiving line into a draft, from the single
 * field up to the whole list. The tests share a small view of two products and their units:
 * entries are checked field by field, converted by lineOf, and the resulting drafts compared by
 * lineConflict. Expected texts depend on the language held by the shared ToveraLook, so the
 * fixture sets English around each test.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "features/receiving/receiving_line_rules.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

using namespace receiving;

// A central product sold in boxes of 20 tablets or strips of 10, and a
// pharmacy-only product of one jar unit.
ReceivingView sampleView() {
    ReceivingView view;
    // The first product has a product_id, and its units refer to that; the second has none, so its
    // unit refers to the product's own id. The empty string among the stocked batches stands for a
    // batch without a number.
    view.products = {Json{{"id", "pp-1"},
                          {"product_id", "cp-1"},
                          {"name", "Amoxil 500"},
                          {"name_ar", "أموكسيل ٥٠٠"},
                          {"stocked_batches", Json::array({"LOT-1", ""})}},
                     Json{{"id", "pp-2"}, {"name", "amber jar"}, {"stocked_batches", Json::array()}}};
    // Order and gaps matter here: a later test edits the jar by its index 3, and the jar has
    // neither a display_name nor is_base_unit. The tablet is both the base unit and removed.
    view.units = {Json{{"id", "box"}, {"product_id", "cp-1"}, {"unit_code", "BOX"}, {"display_name", "Box"},
                       {"base_unit_factor", "20.000000"}, {"is_base_unit", false}},
                  Json{{"id", "strip"}, {"product_id", "cp-1"}, {"unit_code", "STRIP"}, {"display_name", "Strip"},
                       {"base_unit_factor", "10.000000"}, {"is_base_unit", false}},
                  Json{{"id", "tablet"}, {"product_id", "cp-1"}, {"unit_code", "TABLET"}, {"display_name", "Tablet"},
                       {"base_unit_factor", "1.000000"}, {"is_base_unit", true}, {"removed", true}},
                  Json{{"id", "jar"}, {"pharmacy_product_id", "pp-2"}, {"unit_code", "JAR"},
                       {"base_unit_factor", "1.000000"}}};
    return view;
}

class ReceivingLineRules : public ::testing::Test {
protected:
    void SetUp() override { ToveraLook::instance().apply(QLocale("en"), false); }
    // The look outlives the test, so a language set in a test body would carry over into the next
    // one.
    void TearDown() override { ToveraLook::instance().apply(QLocale("en"), false); }

    LineEntry entry(const std::string& unit, const QString& paid, const QString& cost) const {
        // LOT-2 is not stocked for pp-1, so the entry describes a new batch. Bonus, price and the
        // units of cost and price keep their defaults until a test sets them.
        return LineEntry{.productId = "pp-1", .unitId = unit, .paid = paid, .cost = cost, .batch = "LOT-2",
                         .expiry = "2030-11"};
    }

    ReceivingView view_ = sampleView();
};

TEST_F(ReceivingLineRules, UnitsBelongToTheCentralOrTheOwnProductAndRemovedOnesOnlyWhenAsked) {
    const auto ids = [](const std::vector<Json>& units) {
        std::vector<std::string> found;
        for (const Json& unit : units) found.push_back(unit.at("id").get<std::string>());
        return found;
    };
    EXPECT_EQ(ids(productUnits(view_, &view_.products[0])), (std::vector<std::string>{"box", "strip"}));
    EXPECT_EQ(ids(productUnits(view_, &view_.products[0], true)), (std::vector<std::string>{"box", "strip", "tablet"}));
    EXPECT_EQ(ids(productUnits(view_, &view_.products[1])), (std::vector<std::string>{"jar"}));
    EXPECT_TRUE(productUnits(view_, nullptr).empty());
    // The isolate characters U+2068 and U+2069 keep a name of either writing direction from
    // reordering the factor behind it. The factor 20.000000 reads as 20, and a factor of 1 is left
    // out, as for the jar and the tablet.
    EXPECT_EQ(unitName(unit(view_, std::string("box"))), QStringLiteral("\u2068Box\u2069 · 20"));
    EXPECT_EQ(unitName(unit(view_, std::string("jar"))), QStringLiteral("\u2068Jar\u2069")) << "the table's word of its code";
    ToveraLook::instance().apply(QLocale("ar"), false);
    EXPECT_EQ(unitName(unit(view_, std::string("box"))), QStringLiteral("\u2068علبة\u2069 · 20")) << "the counter's word, not the code";
    EXPECT_EQ(unitName(unit(view_, std::string("tablet"))), QStringLiteral("\u2068قرص\u2069"));
    ToveraLook::instance().apply(QLocale("en"), false);
    EXPECT_EQ(unitName(nullptr), QStringLiteral("—"));
    EXPECT_EQ(boxUnit(view_, view_.products[0])->at("id"), "box");
    EXPECT_EQ(boxUnit(view_, view_.products[1]), nullptr);
}

TEST_F(ReceivingLineRules, FieldChecksReadArabicDigitsAndRefuseWhatIsNoQuantityMoneyOrDate) {
    const Json* box = unit(view_, std::string("box"));
    struct Case {
        const char* paid;
        bool accepted;
    };
    // Quantities are counted in millionths, so 1.0000001 with its seven decimals does not fit. A
    // comma is not taken as a decimal point.
    for (const Case& c : {Case{"10", true}, Case{"1.5", true}, Case{"١٠", true}, Case{"0", false}, Case{"-1", false},
                          Case{"1.0000001", false}, Case{"1,5", false}, Case{"", false}}) {
        EXPECT_EQ(!paidQuantityProblem(QString::fromUtf8(c.paid), box).has_value(), c.accepted) << c.paid;
    }
    EXPECT_TRUE(paidQuantityProblem("10", nullptr)) << "a receiving unit not found";
    EXPECT_EQ(*paidQuantityProblem("0", box), QStringLiteral("Type how many were paid for, like 10"));

    EXPECT_FALSE(bonusProblem("", "10", box));
    EXPECT_FALSE(bonusProblem("٤", "10", box));
    EXPECT_EQ(*bonusProblem("-1", "10", box), QStringLiteral("Type the free boxes as a number, like 4, or leave it empty"));

    EXPECT_FALSE(moneyProblem("0"));
    EXPECT_FALSE(moneyProblem("-1")) << "a negative cost is refused when converted, not here";
    EXPECT_FALSE(moneyProblem("١٢٫٥"));
    EXPECT_EQ(*moneyProblem(""), QStringLiteral("Type a number, like 30 or 12.50"));
    // Five decimals are one more than the four that money texts such as 50.0000 hold.
    EXPECT_TRUE(moneyProblem("12.50001"));

    for (const char* date : {"2030-2", "11/2030", "2030-11-30"}) EXPECT_FALSE(expiryProblem(date)) << date;
    // The first has the form of a date but names no real day, and the second has the year zero.
    // Arabic digits are refused here, unlike in quantities and money.
    for (const char* date : {"2030-02-30", "0000-01-01", "٢٠٣٠-١١-٣٠"}) {
        EXPECT_EQ(*expiryProblem(QString::fromUtf8(date)),
                  QStringLiteral("Type the date on the box, like 2030-11-30 or 11/2030"))
            << date;
    }
    EXPECT_EQ(*expiryProblem(" "), QStringLiteral("Required"));

    EXPECT_EQ(*firstPriceProblem(""), QStringLiteral("Required"));
    EXPECT_EQ(*newBatchPriceProblem("", true), QStringLiteral("A new batch needs its selling price"));
    // An empty price is a problem only for a new batch, while text that is no number is refused
    // for a known batch too.
    EXPECT_FALSE(newBatchPriceProblem("", false));
    EXPECT_TRUE(newBatchPriceProblem("x", false));
}

TEST_F(ReceivingLineRules, ABatchIsNewUnlessStockedHereAndAnEmptyOneOnlyWithoutANumberlessBatch) {
    // Spaces around the typed number are ignored, so this matches the stocked LOT-1.
    EXPECT_FALSE(newBatch(view_.products[0], " LOT-1 "));
    EXPECT_TRUE(newBatch(view_.products[0], "LOT-2"));
    EXPECT_FALSE(newBatch(view_.products[0], ""));
    EXPECT_TRUE(newBatch(view_.products[1], ""));
}

TEST_F(ReceivingLineRules, CostsAndPricesAreConvertedBetweenTheUnitsTheyWereTypedIn) {
    // The cost is typed per box of 20 but the goods come in strips of 10: 100 / 20 * 10 gives 50 a
    // strip. Four paid strips cost 200, and with the free one 50 tablets arrive, so the unit cost
    // is 200 / 50 = 4 a tablet.
    LineEntry strips = entry("strip", "4", "100");
    strips.bonus = "1";
    strips.costUnitId = "box";
    const std::optional<ReceivingLineDraft> line = lineOf(view_, strips);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->paidUnitCost, "50.0000");
    EXPECT_EQ(line->unitCost, "4.0000");
    EXPECT_EQ(line->costUnitId, "box");
    EXPECT_EQ(line->bonusQuantity, "1");
    EXPECT_EQ(line->boxSellingPrice, std::nullopt);

    LineEntry perBox = entry("box", "2", "30");
    perBox.price = "120";
    EXPECT_EQ(lineOf(view_, perBox)->boxSellingPrice, "120.0000");
    // 6 a tablet times the 20 tablets of a box gives the same box price of 120.
    LineEntry perTablet = perBox;
    perTablet.price = "6";
    perTablet.priceUnitId = "tablet";
    EXPECT_EQ(lineOf(view_, perTablet)->boxSellingPrice, "120.0000") << "removed units still convert a price";
    EXPECT_EQ(lineOf(view_, perBox)->bonusQuantity, "0");
    EXPECT_EQ(lineOf(view_, perBox)->batchNumber, "LOT-2");

    EXPECT_FALSE(lineOf(view_, entry("box", "2", "-1"))) << "a negative cost";
    LineEntry jar{.productId = "pp-2", .unitId = "jar", .paid = "3", .cost = "4", .price = "10"};
    EXPECT_FALSE(lineOf(view_, jar)) << "a price without a single box unit or a single base unit";
    // Marking the jar as base unit is enough to convert its price, and its factor of 1 leaves 10
    // unchanged. The edit is made in a copy, so view_ keeps the jar unmarked.
    ReceivingView based = view_;
    based.units.edit(3)["is_base_unit"] = true;
    EXPECT_EQ(lineOf(based, jar)->boxSellingPrice, "10.0000");
}

TEST_F(ReceivingLineRules, ALineAlreadyListedOrAnotherPriceForItsBatchIsRefused) {
    LineEntry first = entry("box", "2", "30");
    first.price = "120";
    const ReceivingLineDraft listed = *lineOf(view_, first);
    const std::vector<ReceivingLineDraft> lines{listed};
    EXPECT_EQ(*lineConflict(lines, listed),
              QStringLiteral("This batch is already on line 1. Change that line instead of adding it again."));
    // Another expiry gets past the check for a repeated line, which leaves the price comparison to
    // decide: 125.5 differs from 120, while 120.0000 is the same amount written differently.
    LineEntry otherExpiry = first;
    otherExpiry.expiry = "2031-01";
    otherExpiry.price = "125.5";
    EXPECT_EQ(*lineConflict(lines, *lineOf(view_, otherExpiry)),
              QStringLiteral("This batch already has the box price 120.00 on another line. One batch has one price."));
    otherExpiry.price = "120.0000";
    EXPECT_FALSE(lineConflict(lines, *lineOf(view_, otherExpiry)));
    otherExpiry.price = "";
    EXPECT_FALSE(lineConflict(lines, *lineOf(view_, otherExpiry))) << "a line without a price takes its batch's";

    LineEntry jar{.productId = "pp-2", .unitId = "jar", .paid = "3", .cost = "4"};
    const std::vector<ReceivingLineDraft> jars{*lineOf(view_, jar)};
    EXPECT_TRUE(lineConflict(jars, *lineOf(view_, jar))) << "two lines without batch and expiry";
}

TEST_F(ReceivingLineRules, OrderedQuantitiesReadInTheOrderLinesUnitElseInBaseUnits) {
    // The stored amounts are in base units and are divided by the box factor: 200 / 20 is 10 and
    // 30 / 20 is 1.5.
    const Json boxes{{"packaging_unit_id", "box"}, {"ordered_base_quantity", "200.000000"},
                     {"received_base_quantity_projection", "30.000000"}};
    EXPECT_EQ(ordered(view_, boxes), QStringLiteral("10"));
    EXPECT_EQ(ordered(view_, boxes, "received_base_quantity_projection"), QStringLiteral("1.5"));
    // 0.00001 / 20 is 0.0000005, less than one millionth, so the amount cannot be given in boxes
    // and stays in base units. An unknown unit id has the same result.
    EXPECT_EQ(ordered(view_, Json{{"packaging_unit_id", "box"}, {"ordered_base_quantity", "0.000010"}}),
              QStringLiteral("0.00001 base units"));
    EXPECT_EQ(ordered(view_, Json{{"packaging_unit_id", "gone"}, {"ordered_base_quantity", "7"}}),
              QStringLiteral("7 base units"));
    EXPECT_EQ(ordered(view_, Json{{"ordered_base_quantity", nullptr}}), QStringLiteral("—"));
    EXPECT_EQ(quanta(2500000), QStringLiteral("2.5"));
}

TEST_F(ReceivingLineRules, NamesSortInTheLanguageInForceAndKnownPricesLoseTheirTrailingZeros) {
    const std::vector<const Json*> english = byName(view_.products);
    // Compared by character code, the capital A of Amoxil would come first; with case folded, the
    // third letter decides, b before o.
    EXPECT_EQ(english[0]->at("id"), "pp-2") << "amber before Amoxil, case folded";
    EXPECT_EQ(bonusLabel(unit(view_, std::string("box"))), QStringLiteral("Bonus boxes"));
    EXPECT_EQ(bonusLabel(unit(view_, std::string("strip"))), QStringLiteral("Bonus (\u2068Strip\u2069 · 10)"));
    EXPECT_EQ(shortPrice("12.5000"), QStringLiteral("12.5"));
    EXPECT_EQ(shortPrice("30.0000"), QStringLiteral("30"));
    EXPECT_EQ(shortPrice("300"), QStringLiteral("300"));
}

}  // namespace
}  // namespace tovera::test
