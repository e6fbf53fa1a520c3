/*
 * Follows goods returned to a supplier from the stock they are taken from to the record that is
 * kept. Lots form a batch, a draft line joins a batch with a unit and a typed quantity, and the
 * line turns that text into a base quantity, splits it over the lots and prices the pieces. The
 * last tests read finished records from JSON and write them back in a uniform form. Quantities
 * carry six decimals and money four, and what does not fit is either dropped to nothing or
 * refused.
 */
#include "protocol/returns/supplier_return.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/failure_log.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// The arguments after the id are the available quantity, the quarantined quantity and the cost of
// one base unit.
ReturnableLot lot(const char* id, const char* available, const char* quarantine, const char* cost) {
    return ReturnableLot(id, Quantity(available), Quantity(quarantine), Money(cost), std::nullopt);
}

// The first two texts make up the key, "s/p"; a test that needs another key has to build its batch
// directly.
ReturnableBatch batch(std::vector<ReturnableLot> lots, std::optional<std::string> arabic = std::nullopt) {
    return ReturnableBatch("s", "p", "Supplier", "CENTRAL", "prod", "Aspirin", std::move(arabic), "B1", "2025-01-01",
                           std::move(lots));
}

// The factor says how many base units one Box holds, and typed is the raw text as a user would
// enter it, so it may be unreadable.
SupplierReturnDraftLine line(std::vector<ReturnableLot> lots, bool fromQuarantine, const char* factor,
                             const char* typed) {
    return SupplierReturnDraftLine(batch(std::move(lots)), fromQuarantine, ReturnUnit("u", "Box", Quantity(factor)),
                                   typed);
}

// Shared stock for the tests below: 4 + 10 available, 1 + 0 in quarantine, and two different costs
// so that it shows which lot a price came from.
std::vector<ReturnableLot> twoLots() { return {lot("l1", "4", "1", "1.3333"), lot("l2", "10", "0", "2")}; }

TEST(ReturnableBatch, KeyNamesAndSums) {
    // An Arabic name of blanks counts as absent, so asking for it falls back to the other name.
    const ReturnableBatch first = batch(twoLots(), "  ");
    EXPECT_EQ(first.key(), "s/p");
    EXPECT_NE(first.key(), ReturnableBatch("s", "q", "Other", "PHARMACY", "prod", "Aspirin", std::nullopt,
                                           std::nullopt, std::nullopt, twoLots())
                               .key());
    EXPECT_EQ(first.shownName(true), "Aspirin");
    EXPECT_EQ(batch(twoLots(), "أسبرين").shownName(true), "أسبرين");
    EXPECT_EQ(batch(twoLots(), "أسبرين").shownName(false), "Aspirin");
    EXPECT_EQ(first.available().toWire(), "14.000000");
    EXPECT_EQ(first.quarantine().toWire(), "1.000000");
    // The flag picks the pool: true gives the quarantined sum and false the available one. They
    // are not added together.
    EXPECT_EQ(first.room(true).toWire(), "1.000000");
    EXPECT_EQ(first.room(false).toWire(), "14.000000");
    // The cost is that of the first lot, 1.3333, and not an average with the 2 of the second.
    EXPECT_EQ(first.baseCost().toWire(), "1.3333");
    // A batch needs at least one lot, which also gives baseCost a lot to read.
    EXPECT_THROW(batch({}), ArgumentError);
}

// The base quantity is typed times factor, 1.5 x 10 = 15, and it is given only if six decimals
// hold it exactly. 0.5 x 0.333333 = 0.1666665 needs a seventh, so there is no result instead of a
// rounded one. A text that does not read is logged, as is one with seven decimals of its own; a
// product that does not fit, a zero and a negative quantity give nothing silently.
TEST(SupplierReturnDraftLine, BaseIsExactOrNothing) {
    struct Case {
        const char* factor;
        const char* typed;
        std::optional<std::string> base;
        bool logged;
    };
    const std::vector<Case> cases{
        {"10", "1.5", "15.000000", false},
        {"10", " 2 ", "20.000000", false},
        {"3", "0.0000005", std::nullopt, true},
        {"3", "three", std::nullopt, true},
        {"0.333333", "0.5", std::nullopt, false},
        {"1", "0", std::nullopt, false},
        {"1", "-1", std::nullopt, false},
    };
    for (const Case& c : cases) {
        // The capture must exist before base() runs, and a new one for each case keeps earlier
        // entries out of the count.
        const FailureLogCapture log;
        const std::optional<Quantity> base = line(twoLots(), false, c.factor, c.typed).base();
        EXPECT_EQ(base ? std::optional<std::string>(base->toWire()) : std::nullopt, c.base) << c.typed;
        // This has to stop the test on a mismatch, because the first entry is indexed next.
        ASSERT_EQ(log.entries().size(), c.logged ? 1U : 0U) << c.typed;
        if (c.logged) {
            EXPECT_EQ(log.entries()[0].channel, "tovera.supplier_return");
        }
    }
}

// The pieces follow the order of the lots and empty one before going on: 6 is met by 4 from l1 and
// 2 from l2. If the chosen pool cannot cover the whole quantity, 15 against 14, there are no
// pieces at all and no partial list. The quarantined and the available stock do not fill in for
// each other.
TEST(SupplierReturnDraftLine, PiecesTakeTheFirstLotsFirst) {
    struct Piece {
        const char* lot;
        const char* quantity;
    };
    struct Case {
        const char* fault;
        std::vector<ReturnableLot> lots;
        bool fromQuarantine;
        const char* typed;
        std::optional<std::vector<Piece>> pieces;
    };
    const std::vector<Case> cases{
        {"across two lots", twoLots(), false, "6", std::vector<Piece>{{"l1", "4.000000"}, {"l2", "2.000000"}}},
        {"more than the stock holds", twoLots(), false, "15", std::nullopt},
        {"a lot without room is skipped", {lot("l0", "0", "5", "1"), lot("l1", "4", "0", "1")}, false, "3",
         std::vector<Piece>{{"l1", "3.000000"}}},
        {"quarantine only, though available would do", twoLots(), true, "2", std::nullopt},
        {"from quarantine", twoLots(), true, "1", std::vector<Piece>{{"l1", "1.000000"}}},
        {"a quantity that does not read", twoLots(), false, "x", std::nullopt},
    };
    // One case types a text that does not read, which is logged; the entry goes to this capture
    // and is not examined here.
    const FailureLogCapture log;
    for (const Case& c : cases) {
        // With a factor of 1 the typed number is the base quantity itself.
        const std::optional<std::vector<LotPiece>> pieces = line(c.lots, c.fromQuarantine, "1", c.typed).pieces();
        // Both sides must agree on having pieces before either is dereferenced below.
        ASSERT_EQ(pieces.has_value(), c.pieces.has_value()) << c.fault;
        if (!pieces) {
            continue;
        }
        ASSERT_EQ(pieces->size(), c.pieces->size()) << c.fault;
        for (std::size_t at = 0; at < pieces->size(); ++at) {
            EXPECT_EQ((*pieces)[at].lot.inventoryLotId(), (*c.pieces)[at].lot) << c.fault;
            EXPECT_EQ((*pieces)[at].quantity.toWire(), (*c.pieces)[at].quantity) << c.fault;
        }
    }
}

TEST(SupplierReturnDraftLine, TotalAndUnitCostAreCutToFourDecimals) {
    EXPECT_EQ(line({lot("l1", "10", "0", "1.3333")}, false, "1", "2.5").total().toWire(), "3.3332");
    EXPECT_EQ(line(twoLots(), false, "1", "6").total().toWire(), "9.3332");
    // 15 exceeds the 14 available, so there are no pieces and the total is zero, not an error.
    EXPECT_EQ(line(twoLots(), false, "1", "15").total().toWire(), "0.0000");
    // The unit cost is the factor times the cost of the first lot, whatever quantity was typed.
    EXPECT_EQ(line(twoLots(), false, "2.5", "1").unitCost().toWire(), "3.3332");
    EXPECT_EQ(line(twoLots(), false, "10", "1").unitCost().toWire(), "13.3330");
}

// The input is deliberately uneven: "available" in lower case, amounts with few decimals and a key
// that the record does not know.
Json recordJson() {
    return Json{
        {"id", "r-1"},
        {"number", "SR-7"},
        {"supplier_name", "Supplier"},
        {"at", "2024-05-02T10:00:00Z"},
        {"branch_name", nullptr},
        {"notes", "Damaged"},
        {"lines",
         {{{"product_name", "Aspirin"},
           {"batch_number", "B1"},
           {"from", "available"},
           {"quantity", "2"},
           {"unit_name", "Box"},
           {"unit_cost", "1.5"},
           {"total", "3"}},
          {{"product_name", "Syrup"},
           {"batch_number", nullptr},
           {"from", "QUARANTINE"},
           {"quantity", "1"},
           {"unit_name", "Bottle"},
           {"unit_cost", "9.5"},
           {"total", "9.5"}}}},
        {"total_cost", "12.5"},
        {"extra", true},
    };
}

TEST(SupplierReturnRecord, ReadsAndWritesBack) {
    // The sync state is handed in beside the JSON; it is not part of what toJson writes.
    const SupplierReturnRecord record = SupplierReturnRecord::fromJson(recordJson(), std::string("pending"));
    EXPECT_EQ(record.syncState(), "pending");
    EXPECT_FALSE(record.lines()[0].fromQuarantine());
    EXPECT_TRUE(record.lines()[1].fromQuarantine());
    // Writing back evens out the form: the source is in upper case, money has four decimals and
    // the unknown key is gone. Quantities stay as they were given, "2" and not "2.000000".
    EXPECT_EQ(WireJson::javascript(record.toJson()), WireJson::javascript(Json{
        {"id", "r-1"},
        {"number", "SR-7"},
        {"supplier_name", "Supplier"},
        {"at", "2024-05-02T10:00:00Z"},
        {"branch_name", nullptr},
        {"notes", "Damaged"},
        {"lines",
         {{{"product_name", "Aspirin"},
           {"batch_number", "B1"},
           {"from", "AVAILABLE"},
           {"quantity", "2"},
           {"unit_name", "Box"},
           {"unit_cost", "1.5000"},
           {"total", "3.0000"}},
          {{"product_name", "Syrup"},
           {"batch_number", nullptr},
           {"from", "QUARANTINE"},
           {"quantity", "1"},
           {"unit_name", "Bottle"},
           {"unit_cost", "9.5000"},
           {"total", "9.5000"}}}},
        {"total_cost", "12.5000"},
    }));
    EXPECT_EQ(SupplierReturnRecord::fromJson(recordJson()).syncState(), std::nullopt);
    Json negative = recordJson();
    // A negative total is read, and it is not compared with the lines, whose totals 3 + 9.5 still
    // make 12.5.
    negative["total_cost"] = "-1.25";
    EXPECT_EQ(SupplierReturnRecord::fromJson(negative).totalCost().toWire(), "-1.2500");
}

// A member of the wrong JSON type raises a TypeError, while a text that is no valid amount gives a
// format error with its message. The last amount has 16 digits and gains four decimal places, 20
// in all, which is one more than nineteen.
TEST(SupplierReturnRecord, RefusesMembersOfTheWrongTypeAndAmountsThatDoNotRead) {
    const std::vector<test::NamedMutation> cases{
        {"a numeric number", [](Json& r) { r["number"] = 7; }, "type error"},
        {"no time", [](Json& r) { r.erase("at"); }, "type error"},
        {"numeric notes", [](Json& r) { r["notes"] = 1; }, "type error"},
        {"lines not a list", [](Json& r) { r["lines"] = nullptr; }, "type error"},
        {"a line that is no object", [](Json& r) { r["lines"][0] = "line"; }, "type error"},
        {"a numeric batch number", [](Json& r) { r["lines"][0]["batch_number"] = 1; }, "type error"},
        {"a numeric line total", [](Json& r) { r["lines"][1]["total"] = 9.5; }, "type error"},
        {"a total cost that is no decimal", [](Json& r) { r["total_cost"] = "12,5"; }, "Expected decimal text"},
        {"a unit cost of five decimals", [](Json& r) { r["lines"][0]["unit_cost"] = "1.00001"; },
         "Excess decimal scale"},
        {"a total beyond nineteen digits", [](Json& r) { r["lines"][0]["total"] = "1000000000000000"; },
         "Excess decimal precision"},
    };
    for (const test::NamedMutation& c : cases) {
        Json record = recordJson();
        c.mutate(record);
        std::string outcome;
        // The TypeError is not turned into a message by formatRefusal, so it is given a fixed word
        // here.
        try {
            outcome = formatRefusal([&] { SupplierReturnRecord::fromJson(record); });
        } catch (const TypeError&) {
            outcome = "type error";
        }
        EXPECT_EQ(outcome, c.expected) << c.fault;
    }
}

}  // namespace
}  // namespace tovera
