/*
 * Installs lot rows as stored text, some with repeated members, and compares two readings of them
 * made in one storage transaction. One CounterStock is given the cart's two stock ids, the other
 * is given none and so covers every stock. The figures of both are flattened to one line of text
 * per stock, with a refusal standing in for the figures, so the two readings compare as plain
 * strings. Each case also carries its expected lines, because two readings could agree and both be
 * wrong.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main_runtime/directives/directive_fixture.h"
#include "main_runtime/sales/counter_stock.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

// The counter reads the lots of the stocks it is asked about from their rows' stored texts where the
// catalogue's decoding would read them alike; each case is a cart of two stocks whose rows a reading of
// the texts could read otherwise, and the figures must be those of the catalogue's reading of every stock.
class CounterStockLotsTest : public DirectiveTest {
protected:
    struct Case {
        // Added to a failed comparison's message; the loop in expectCases runs on after a failure,
        // so the name tells the cases apart.
        std::string name;
        // Writes the case's rows, given the ids of the two stocks, which already exist when it is
        // called.
        std::function<void(const std::string& first, const std::string& second)> install;
        // The figures of the two stocks.
        std::vector<std::string> expected;
    };

    // The day of sale. The expiries used in the cases all fall after it, so a lot left out of the
    // free quantity is left out for another reason.
    static inline const std::string kDay = "2025-01-01";
    static inline const std::string kLots = "inventory.inventory_lots";

    // The free quantity, the lot sold first and every lot of the stock, or its refusal.
    static std::string figuresText(CounterStock& stock, const std::string& stockId) {
        // Filled inside the lambda, and returned only if the whole line was built without a
        // refusal.
        std::string text;
        const std::string refusal = refusalOf([&] {
            const StockOffer& offer = stock.figures(stockId);
            // The quantity is in whole millionths: 10.000000 prints as 10000000. A dash stands for
            // no first lot or no expiry, so a stock without lots gives "0 first - until - of".
            text = offer.available.str() + " first " + (offer.first ? offer.first->lotId() : "-") + " until " +
                   offer.firstExpiry.value_or("-") + " of";
            for (const std::string& lot : offer.lotIds) text += " " + lot;
        });
        // refusalOf answers "accepted" when nothing was thrown. Otherwise its text takes the place
        // of the figures, which lets one stock's refusal be compared while the other stock is
        // still asked.
        return refusal == "accepted" ? text : refusal;
    }

    // Each case over two stocks of their own; `first` numbers their ids apart from other tests'.
    void expectCases(const std::vector<Case>& cases, int first) {
        for (std::size_t index = 0; index < cases.size(); ++index) {
            const Case& c = cases[index];
            // Each case uses four ids, base to base + 3. With first = 1720, the case at index 2
            // has base 1728 and its stocks are 1729 and 1731. The loop removes no rows between
            // cases, so a shared id would mix one case's rows into the next; lot ids must stay
            // outside these ranges too.
            const int base = first + 4 * static_cast<int>(index);
            const std::vector<std::string> stocks{testUuid(base + 1), testUuid(base + 3)};
            addStock(stocks[0], testUuid(base));
            addStock(stocks[1], testUuid(base + 2));
            // The rows go in before the job starts, since both readers work in that job's
            // transaction.
            c.install(stocks[0], stocks[1]);
            std::vector<std::string> asked;
            std::vector<std::string> everyStock;
            inJob([&](StorageTransaction& transaction) {
                const MainSaleLots saleLots(*storage_);
                // Both readers share the transaction, so a difference between them comes from how
                // they read and not from what was stored at the time.
                CounterStock cart(transaction, saleLots, kDay, stocks);
                CounterStock all(transaction, saleLots, kDay);
                for (const std::string& stock : stocks) {
                    asked.push_back(figuresText(cart, stock));
                    everyStock.push_back(figuresText(all, stock));
                }
            });
            EXPECT_EQ(asked, everyStock) << c.name << ": the figures as the catalogue reads every stock";
            EXPECT_EQ(asked, c.expected) << c.name;
        }
    }

    // A lot row of the stock with the physical quantity and expiry, and its stored text.
    static Json lotRow(const std::string& lotId, const std::string& stock, const std::string& expiry = "2025-03-01") {
        // Starts from the fixture's scoped row and sets both expiry members to the same date, so
        // that they cannot disagree.
        Json lot = scopedLotRow(lotId, stock);
        lot["effective_expiry_date"] = expiry;
        lot["original_expiry_value"] = expiry;
        return lot;
    }
    static std::string lotText(const std::string& lotId, const std::string& stock,
                               const std::string& expiry = "2025-03-01") {
        return WireJson::javascript(lotRow(lotId, stock, expiry));
    }
};

TEST_F(CounterStockLotsTest, LotsReadFromStoredTextsGiveTheCataloguesFigures) {
    // Numbers the lots from 1701, below the stock ids that expectCases counts from 1720.
    const auto lot = [](int n) { return testUuid(1700 + n); };
    const std::vector<Case> cases{
        {"plain rows of both stocks, apart in record key order",
         [&](const std::string& a, const std::string& b) {
             // By record key the second stock's row comes first and the first stock's two rows
             // follow. Those two add up to 20000000, and lot 3 is sold first because 2025-04-30
             // comes before 2025-06-30.
             installLotText(a + "/3", lot(1), lotText(lot(1), a, "2025-06-30"));
             installLotText(a + "/1", lot(2), lotText(lot(2), b));
             installLotText(a + "/2", lot(3), lotText(lot(3), a, "2025-04-30"));
         },
         {"20000000 first " + lot(3) + " until 2025-04-30 of " + lot(3) + " " + lot(1),
          "10000000 first " + lot(2) + " until 2025-03-01 of " + lot(2)}},
        {"a row naming the first stock, then the second, is the second's",
         [&](const std::string& a, const std::string& b) {
             installLotText(a + "/1", lot(4), lotText(lot(4), a));
             // The text names the first stock and then, in a repeated member, the second. The last
             // one counts, so lot 5 must be missing from the first stock's lots as well as present
             // in the second's.
             installLotText(a + "/2", lot(5),
                            withMembers(lotText(lot(5), a), R"(,"branch_batch_stock_id":")" + b + "\""));
         },
         {"10000000 first " + lot(4) + " until 2025-03-01 of " + lot(4),
          "10000000 first " + lot(5) + " until 2025-03-01 of " + lot(5)}},
        {"a row giving its id twice is its last id's",
         [&](const std::string& a, const std::string&) {
             // The text gives lot 6 and then lot 7 as its id; only lot 7 may appear in the
             // figures.
             installLotText(a + "/1", lot(7), withMembers(lotText(lot(6), a), R"(,"id":")" + lot(7) + "\""));
         },
         {"10000000 first " + lot(7) + " until 2025-03-01 of " + lot(7), "0 first - until - of"}},
        {"a lot in both stocks is each stock's row",
         [&](const std::string& a, const std::string& b) {
             // The two rows share a lot id but not an expiry, so the expected dates show which row
             // each stock was given.
             installLotText(a + "/1", lot(8), lotText(lot(8), a, "2025-06-30"));
             addReplicaRow(kCheckpoint, kLots, lotRow(lot(8), b), a + "/2");
         },
         {"10000000 first " + lot(8) + " until 2025-06-30 of " + lot(8),
          "10000000 first " + lot(8) + " until 2025-03-01 of " + lot(8)}},
        {"a newer projection is written over a plain row",
         [&](const std::string& a, const std::string&) {
             installLotText(a + "/1", lot(9), lotText(lot(9), a));
             Json projection = lotRow(lot(9), a);
             // The document has the higher row version and holds 4.000000 of the 10.000000, which
             // leaves 6000000 free. Reading the installed text alone would still give 10000000.
             projection["row_version"] = "2";
             projection["on_hold_projection"] = "4.000000";
             putDocument("INVENTORY_LOT", lot(9), projection);
         },
         {"6000000 first " + lot(9) + " until 2025-03-01 of " + lot(9), "0 first - until - of"}},
        {"a lot of a stock not asked about stays out",
         [&](const std::string& a, const std::string&) {
             installLotText(a + "/1", lot(10), lotText(lot(10), a));
             // kStock is neither of the two stocks in the cart, so lot 11 may not appear in either
             // line.
             installLotText(a + "/2", lot(11), lotText(lot(11), kStock));
         },
         {"10000000 first " + lot(10) + " until 2025-03-01 of " + lot(10), "0 first - until - of"}},
    };
    expectCases(cases, 1720);
}

// A failure is the one the catalogue's reading meets, for the stocks it meets it for.
TEST_F(CounterStockLotsTest, TheCataloguesRefusalsStayTheirStocks) {
    const auto lot = [](int n) { return testUuid(1760 + n); };
    const std::vector<Case> cases{
        {"a stock of two rows",
         [&](const std::string& a, const std::string& b) {
             installLotText(a + "/1", lot(1), lotText(lot(1), a));
             installLotText(a + "/2", lot(2), lotText(lot(2), b));
             // A second row with the first stock's id under another record key. That stock is
             // refused while the second still gives its figures, so the refusal must not spread
             // over the cart.
             addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                           Json{{"id", a},
                                {"pharmacy_id", scope().pharmacyId()},
                                {"branch_id", scope().branchId()},
                                {"manufacturing_batch_id", testUuid(1799)}},
                           "twin-" + a);
         },
         {"StateError: Installed scoped sale stock required",
          "10000000 first " + lot(2) + " until 2025-03-01 of " + lot(2)}},
        {"an unreadable figure",
         [&](const std::string& a, const std::string& b) {
             Json row = lotRow(lot(3), a);
             // The row is valid JSON and only this member cannot be read, so the refusal comes
             // from reading the figure and not from parsing the text.
             row["received_at"] = "yesterday";
             installLotText(a + "/1", lot(3), WireJson::javascript(row));
             installLotText(a + "/2", lot(4), lotText(lot(4), b));
         },
         {"FormatException: Expected zoned protocol instant",
          "10000000 first " + lot(4) + " until 2025-03-01 of " + lot(4)}},
    };
    expectCases(cases, 1780);
}

// A pending lot receipt lays its rows over the installed ones: its new lot joins its stock.
TEST_F(CounterStockLotsTest, APendingLotReceiptsRowsJoinAsTheCatalogueLaysThemOver) {
    const std::string installed = testUuid(1811);
    const std::string received = testUuid(1812);
    const std::string operation = testUuid(1813);
    const std::vector<Case> cases{
        {"a lot receipt pending",
         [&](const std::string& a, const std::string& b) {
             installLotText(a + "/1", installed, lotText(installed, a));
             // The received lot is listed under the second stock but adds nothing to sell: the
             // free quantity stays 0 and there is no first lot. Its expiry is later than the day
             // of sale, so expiry is not what holds it back.
             holdPendingLotReceipt(operation, {{received, lotText(received, b, "2025-02-01")}});
         },
         {"10000000 first " + installed + " until 2025-03-01 of " + installed,
          "0 first - until - of " + received}},
    };
    expectCases(cases, 1820);
}

}  // namespace
}  // namespace tovera::test
