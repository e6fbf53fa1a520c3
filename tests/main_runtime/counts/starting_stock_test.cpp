/*
 * Follows starting stock from CSV text to finished rows: StartingStockCsv::read makes inputs,
 * resolveStartingStock matches them against a catalogue and assigns batches and lots, and
 * alreadyImported compares the result with earlier rows. Inputs for the later stages come from
 * row(), the catalogue mostly from shelf(), and counter() makes new ids predictable. Refused input
 * is reported through StartingStockException, whose problem list is compared as a whole, so a
 * missing, extra or reordered problem fails the test.
 */
#include "main_runtime/counts/starting_stock.h"

#include <gtest/gtest.h>

#include "main_runtime/counts/starting_stock_fixture.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// These seven columns are required in a list. The reading test also has loose_units accepted as an
// eighth, while an unknown name such as shelf is refused.
constexpr const char* kHeader = "product_name,local_name,batch_number,quantity,unit_cost,box_selling_price,expiry";

// Gives an empty list when the step throws nothing, so a comparison with expected problems then
// fails. Other exceptions pass through to the test.
std::vector<StartingStockProblem> problemsOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const StartingStockException& failure) {
        return failure.problems();
    }
    return {};
}

// Each counter starts at id-1 and keeps its number between calls, so the ids in a result show the
// order in which they were asked for.
std::function<std::string()> counter() {
    return [next = 0]() mutable { return "id-" + std::to_string(++next); };
}

// The defaults form a valid cost, price and expiry, so a test spells out only what it is about.
// The fields not named here are set by the caller afterwards.
StartingStockInput row(std::string product, std::string batch, std::string quantity, std::string cost = "10",
                       std::string price = "15", std::string expiry = "2028-01-31") {
    return StartingStockInput{.productName = std::move(product),
                              .batchNumber = std::move(batch),
                              .quantity = std::move(quantity),
                              .unitCost = std::move(cost),
                              .boxSellingPrice = std::move(price),
                              .expiry = std::move(expiry)};
}

// "Tabs" keeps batch numbers and expires, "Gauze" has neither and a no-batch batch,
// "Loose" has neither and no such batch yet.
StartingStockCatalogue shelf(std::optional<std::string> tabsBox = std::nullopt) {
    // Two products share the name Twin, so that name cannot pick one. Tabs has a box only when
    // tabsBox is given.
    CatalogueRows rows;
    rows.ownProduct("p-tabs", "Tabs", true, true, std::move(tabsBox))
        .batch("b-known", "p-tabs", "K1")
        .ownProduct("p-gauze", "Gauze", false, false)
        .batch("b-gauze", "p-gauze", nullptr, true)
        .ownProduct("p-loose", "Loose", false, false)
        .ownProduct("p-twin-1", "Twin", false, false)
        .ownProduct("p-twin-2", "Twin", false, false);
    return rows.catalogue();
}

TEST(StartingStockCsvTest, ReadsQuotedCellsInFreeColumnOrderAndSkipsBlankRecords) {
    // The byte order mark, the padding and the upper-case letters must not become part of a header
    // name, or the columns would not be recognised. Line ends are mixed on purpose between CRLF
    // and LF.
    const std::string text = "\xEF\xBB\xBF Expiry ,PRODUCT_NAME,local_name,batch_number,quantity,unit_cost,"
                             "box_selling_price,loose_units\r\n"
                             "2028-01,\"Tabs, \"\"strong\"\"\nline\", ,K1,2\r\n"
                             "\n , ,\r\n"
                             "none,Gauze,,,5,1,2,3,ignored\n";
    const auto inputs = StartingStockCsv::read(text);
    // The empty line and the record made only of blank cells are dropped, which leaves two.
    ASSERT_EQ(inputs.size(), 2u);
    // Inside quotes the comma and the line break belong to the cell, and a doubled quote stands
    // for one.
    EXPECT_EQ(inputs[0].productName, "Tabs, \"strong\"\nline");
    EXPECT_EQ(inputs[0].expiry, "2028-01");
    EXPECT_EQ(inputs[0].batchNumber, "K1");
    EXPECT_EQ(inputs[0].quantity, "2");
    EXPECT_EQ(inputs[0].unitCost, "");  // a short record leaves the rest empty
    EXPECT_EQ(inputs[0].pharmacyProductId, std::nullopt);
    // This record has nine cells under eight columns; the ninth is dropped and the record is still
    // accepted.
    EXPECT_EQ(inputs[1].productName, "Gauze");
    EXPECT_EQ(inputs[1].looseUnits, "3");
}

TEST(StartingStockCsvTest, RefusesWrongHeadersAndEmptyLists) {
    const StartingStockProblem headers(1, "headers", "HEADERS");
    const StartingStockProblem noRows(1, "rows", "NO_ROWS");
    struct Case {
        std::string text;
        StartingStockProblem problem;
    };
    // A repeated, missing or unknown column and a stray semicolon are all header problems. Text
    // without a single non-blank record also lacks its headers, while a good header followed only
    // by blank records is NO_ROWS.
    for (const Case& c : std::vector<Case>{
             {"", headers},
             {"\n \r\n,,\n", headers},
             {std::string(kHeader) + ",quantity\nx", headers},
             {"product_name,local_name,batch_number,quantity,unit_cost,box_selling_price\nx", headers},
             {std::string(kHeader) + ",shelf\nx", headers},
             {std::string(kHeader) + ";x\n", headers},
             {std::string(kHeader) + "\n\n , \n", noRows},
         }) {
        EXPECT_EQ(problemsOf([&] { StartingStockCsv::read(c.text); }), std::vector<StartingStockProblem>{c.problem})
            << c.text;
    }
}

TEST(StartingStockResolveTest, WorksOutBaseQuantitiesAndUnitCostsFromTheBox) {
    struct Case {
        std::optional<std::string> box;
        std::string quantity;
        std::string loose;
        std::string cost;
        std::string baseQuantity;
        std::string unitCost;
    };
    // With a box the base quantity is quantity times box plus loose units: 2 x 10 + 3 = 23.000000.
    // With neither box nor loose units the typed text passes through, so 5 stays "5"; adding 0.5
    // loose makes it a computed 5.500000.
    for (const Case& c : std::vector<Case>{
             {"10", "2", "3", "10", "23.000000", "1.0000"},
             {std::nullopt, "5", "", "7.5", "5", "7.5"},
             {std::nullopt, "5", "0.5", "7.5", "5.500000", "7.5"},
             {"3", "0.5", "", "10", "1.500000", "3.3333"},
             {"2", "1", "", "0.0005", "2.000000", "0.0003"},
         }) {
        StartingStockInput input = row("tabs", "K1", c.quantity, c.cost);
        input.looseUnits = c.loose;
        const auto rows = resolveStartingStock({input}, shelf(c.box), counter());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["opening_base_quantity"], c.baseQuantity) << c.quantity << "+" << c.loose;
        // The cost is divided by the box and rounded to four decimals, halves going up: 10 / 3
        // gives 3.3333, and 0.0005 / 2 = 0.00025 gives 0.0003.
        EXPECT_EQ(rows[0]["unit_acquisition_cost"], c.unitCost) << c.cost;
    }
}

TEST(StartingStockResolveTest, WritesZeroRowsExistingNewAndNoBatchLotsInKeyOrder) {
    // Rows 2 and 3 write the same product and price differently, with " tabs " and 10.00, and must
    // still be taken as one batch with one price.
    std::vector<StartingStockInput> inputs = {row("Tabs", "K1", "1"), row("Tabs", "NEW-7", "2", "10", "10"),
                                              row(" tabs ", "NEW-7", "3", "10", "10.00"),
                                              row("", "", "4", "2", "3", "none"), row("Loose", "", "0")};
    // This row has no product name, so the local name alone has to find the product, whatever its
    // case.
    inputs[3].localName = "GAUZE";
    const auto rows = resolveStartingStock(inputs, shelf(), counter());
    ASSERT_EQ(rows.size(), 5u);
    // The whole text is compared, which fixes the order of the keys as well as the values. K1 is
    // already known, so only the lot takes a new id.
    EXPECT_EQ(WireJson::javascript(rows[0]),
              R"({"row":1,"pharmacy_product_id":"p-tabs","opening_base_quantity":"1",)"
              R"("manufacturing_batch_id":"b-known","inventory_lot_id":"id-1","unit_acquisition_cost":"10",)"
              R"("box_selling_price":"15","effective_expiry_date":"2028-01-31","expiry_precision":"DAY",)"
              R"("original_expiry_value":"2028-01-31"})");
    // One new batch, two lots.
    EXPECT_EQ(rows[1]["manufacturing_batch_id"], "id-2");
    EXPECT_EQ(rows[1]["batch_number"], "NEW-7");
    EXPECT_EQ(rows[1]["inventory_lot_id"], "id-3");
    // Row 3 takes the batch id that row 2 was given and asks for a lot id only, which is why its
    // lot is id-4.
    EXPECT_EQ(rows[2]["manufacturing_batch_id"], "id-2");
    EXPECT_EQ(rows[2]["inventory_lot_id"], "id-4");
    // An empty batch number falls back to the product's no-batch batch, and the text "none" gives
    // null dates.
    EXPECT_EQ(WireJson::javascript(rows[3]),
              R"({"row":4,"pharmacy_product_id":"p-gauze","opening_base_quantity":"4",)"
              R"("manufacturing_batch_id":"b-gauze","inventory_lot_id":"id-5","unit_acquisition_cost":"2",)"
              R"("box_selling_price":"3","effective_expiry_date":null,"expiry_precision":"NONE",)"
              R"("original_expiry_value":null})");
    // A zero row carries no batch, lot, cost or expiry. That is why Loose passes here, though a
    // positive quantity of it fails with NO_SERVER_BATCH in the next test.
    EXPECT_EQ(WireJson::javascript(rows[4]), R"({"row":5,"pharmacy_product_id":"p-loose","opening_base_quantity":"0"})");
}

TEST(StartingStockResolveTest, RaisesEveryRowsFirstProblemTogether) {
    // The trailing numbers are positions in this list before the later insert, so the row marked 4
    // is reported as row 5.
    std::vector<StartingStockInput> inputs = {
        row("", "", "1"),                                  // 1
        row("Nothing", "", "1"),                           // 2
        row("Twin", "", "1"),                              // 3
        row("Tabs", "K1", "1.1234567"),                    // 4
        row("Tabs", "K1", "١"),                            // 5: only ASCII digits
        row("Tabs", "", "1"),                              // 6
        row("Tabs", std::string(65, 'x'), "1"),           // 7
        row("Gauze", "G1", "1", "1", "1", ""),             // 8
        row("Loose", "", "1", "1", "1", ""),               // 9
        row("Tabs", "K1", "1", "10", "15", "2027-02-29"),  // 10
        row("Tabs", "K1", "1", "10", "15", ""),            // 11
        row("Tabs", "K1", "1", ""),                        // 12
        row("Tabs", "K1", "1", "1.00001"),                 // 13
        row("Tabs", "K1", "1", "1", ""),                   // 14
        row("Tabs", "K1", "1", "1", "1234567890123456"),   // 15
        row("Tabs", "K1", "1", "1", "15.0000"),            // 16: passes, same price
        row("Tabs", "K1", "1", "1", "16"),                 // 17
        row("Tabs", "K1", "0"),                            // 18
        row("Gauze", "", "0", "1", "1", ""),               // 19
        row("Gauze", "", "0", "1", "1", ""),               // 20
        row("Gauze", "", "1", "1", "1", ""),               // 21
    };
    StartingStockInput badLoose = row("Tabs", "K1", "1");
    badLoose.looseUnits = "-1";
    inputs.push_back(badLoose);  // 22
    // The unknown id gives NO_PRODUCT and not PRODUCT_REQUIRED, although both names are blank,
    // because an id counts as naming a product.
    StartingStockInput unknownId = row("", "", "1");
    unknownId.pharmacyProductId = "p-unknown";
    inputs.push_back(unknownId);  // 23
    // The inserted row is valid and sets the price of batch K1 to 15, so 15.0000 passes further
    // down and 16 is refused.
    inputs.insert(inputs.begin(), row("Tabs", "K1", "1"));  // shifts every row above by one

    // Rows 1, 17 and 20 are absent because they pass. Row 20 is the first zero for Gauze and is
    // allowed; a second zero is ZERO_TWICE, and a positive row beside a zero is ZERO_WITH_LOTS.
    const std::vector<StartingStockProblem> expected = {
        {2, "product", "PRODUCT_REQUIRED"},         {3, "product", "NO_PRODUCT"},
        {4, "product", "MANY_PRODUCTS"},            {5, "quantity", "BAD_QUANTITY"},
        {6, "quantity", "BAD_QUANTITY"},            {7, "batch_number", "BATCH_REQUIRED"},
        {8, "batch_number", "BAD_BATCH"},           {9, "batch_number", "NO_BATCH_NUMBERS"},
        {10, "batch_number", "NO_SERVER_BATCH"},    {11, "expiry", "BAD_EXPIRY"},
        {12, "expiry", "EXPIRY_REQUIRED"},          {13, "unit_cost", "COST_REQUIRED"},
        {14, "unit_cost", "BAD_MONEY"},             {15, "box_selling_price", "PRICE_REQUIRED"},
        {16, "box_selling_price", "BAD_MONEY"},     {18, "box_selling_price", "BATCH_PRICE_DIFFERS"},
        {19, "quantity", "ZERO_WITH_LOTS"},         {21, "quantity", "ZERO_TWICE"},
        {22, "quantity", "ZERO_WITH_LOTS"},         {23, "loose_units", "BAD_QUANTITY"},
        {24, "product", "NO_PRODUCT"},
    };
    EXPECT_EQ(problemsOf([&] { resolveStartingStock(inputs, shelf(), counter()); }), expected);
    try {
        resolveStartingStock({row("", "", "1"), row("Nothing", "", "1")}, shelf(), counter());
        FAIL();
    } catch (const StartingStockException& failure) {
        EXPECT_STREQ(failure.what(), "Row 1: product: PRODUCT_REQUIRED; Row 2: product: NO_PRODUCT");
    }
}

TEST(StartingStockExpiryTest, ReadsDaysMonthsAndNoExpiry) {
    struct Case {
        std::string text;
        std::optional<std::string> date;
        std::optional<std::string> typed;
        std::string precision;  // empty: refused
    };
    // A month stands for its last day, so 02/2028 becomes 2028-02-29, while typed keeps the
    // trimmed text as written. One digit is enough for the month in 3/2027 but not in 2027-3.
    for (const Case& c : std::vector<Case>{
             {"  ", std::nullopt, std::nullopt, "NONE"},
             {"No Expiry", std::nullopt, std::nullopt, "NONE"},
             {"2028-02-29", "2028-02-29", "2028-02-29", "DAY"},
             {"2027-02-29", {}, {}, ""},
             {" 2027-03 ", "2027-03-31", "2027-03", "MONTH"},
             {"3/2027", "2027-03-31", "3/2027", "MONTH"},
             {"02/2028", "2028-02-29", "02/2028", "MONTH"},
             {"2027-3", {}, {}, ""},
             {"13/2027", {}, {}, ""},
             {"2027-03-01\n", "2027-03-01", "2027-03-01", "DAY"},  // trimmed first
             {"2027-03-01x", {}, {}, ""},
         }) {
        const auto expiry = startingStockExpiry(c.text);
        // A refusal is an empty result. That differs from precision NONE, which is a valid answer
        // saying there is no expiry.
        if (c.precision.empty()) {
            EXPECT_EQ(expiry.has_value(), false) << c.text;
            continue;
        }
        ASSERT_TRUE(expiry.has_value()) << c.text;
        EXPECT_EQ(expiry->date, c.date) << c.text;
        EXPECT_EQ(expiry->typed, c.typed) << c.text;
        EXPECT_EQ(expiry->precision, c.precision) << c.text;
    }
}

TEST(StartingStockAlreadyImportedTest, FindsRowsAnEarlierImportCarriedDespiteNewIdentifiers) {
    const auto earlier = resolveStartingStock({row("Tabs", "NEW-7", "2"), row("Tabs", "K1", "1")}, shelf(),
                                              counter());
    // Meanwhile the new batch became known to the Main under another id.
    CatalogueRows grown;
    grown.ownProduct("p-tabs", "Tabs", true, true).batch("b-known", "p-tabs", "K1").batch("b-seven", "p-tabs", "NEW-7");
    const StartingStockCatalogue catalogue = grown.catalogue();
    // Every new id here is the same text, so a match with the earlier rows cannot come from the
    // lot ids.
    auto again = resolveStartingStock({row("Tabs", "K1", "1.000"), row("Tabs", "NEW-7", "2"),
                                       row("Tabs", "NEW-7", "2", "10", "15", "2028-02-01"), row("Tabs", "K1", "1", "11")},
                                      catalogue, [] { return std::string("other"); });
    // The result holds row numbers of the new list. Row 1 matches although 1.000 was typed for 1,
    // and row 2 although its batch is now b-seven; row 3 differs in expiry and row 4 in cost.
    EXPECT_EQ(alreadyImported(again, {earlier}, catalogue), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace tovera
