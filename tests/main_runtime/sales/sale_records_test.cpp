#include "main_runtime/sales/sale_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_runtime/sales/flat_rows.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

using Texts = std::vector<std::string>;

const std::string kStocks = "inventory.branch_batch_stocks";
const std::string kLots = "inventory.inventory_lots";

std::string textOf(const Json& record) { return WireJson::javascript(record); }

// Stored rows kept in memory, found as the installed tables find them: by
// scanning the kind in its order.
class MemoryRows final : public StoredSaleRows {
public:
    explicit MemoryRows(SaleRecords::RecordsByKind rows) : rows_(std::move(rows)) {}
    Texts all(std::string_view kind) const override {
        const auto found = rows_.find(kind);
        return found == rows_.end() ? Texts{} : found->second;
    }
    Texts where(std::string_view kind, RowMember member, const Texts& values) const override {
        ++lookups;
        Texts found;
        for (const std::string& text : all(kind)) {
            if (saleRecordMatches(decodedRow(text), member, values)) found.push_back(text);
        }
        return found;
    }
    std::vector<Json> initializationItemsOf(const std::string&) const override { return {}; }

    // The lookups asked of the stored rows.
    mutable int lookups = 0;

private:
    SaleRecords::RecordsByKind rows_;
};

struct WhereCase {
    const char* what;
    std::string kind;
    RowMember member;
    Texts values;
};

// A lookup gives the records of the whole kind that match, in its order, found
// by scanning them one by one.
Texts scanned(const SaleRecords& records, const WhereCase& c) {
    Texts found;
    if (c.values.empty()) return found;
    for (const std::string& text : records.all(c.kind)) {
        if (saleRecordMatches(decodedRow(text), c.member, c.values)) found.push_back(text);
    }
    return found;
}

void expectLookupsAsScanned(const SaleRecords& records, const std::vector<WhereCase>& cases) {
    for (const WhereCase& c : cases) {
        const Texts found = records.where(c.kind, c.member, c.values);
        EXPECT_EQ(found, scanned(records, c)) << c.what;
        std::vector<Json> decoded;
        for (const std::string& text : found) decoded.push_back(decodedRow(text));
        EXPECT_EQ(records.decodedWhere(c.kind, c.member, c.values), decoded) << c.what;
    }
}

// Ids holding letters, so that another letter case is another text.
const std::string kStockA = countedId(0xa, 1);
const std::string kStockB = countedId(0xa, 2);

std::string lot(unsigned n, const std::string& stockId) {
    return textOf({{"id", countedId(0xf, n)}, {"branch_batch_stock_id", stockId}, {"quantity", "1.000000"}});
}

// Lots of two stocks interleaved, one naming its stock in capitals, one by a
// number, one without it, and two under one id in another letter case.
const Texts kHeldLots{
    lot(1, kStockA),
    lot(2, kStockB),
    lot(3, kStockA),
    lot(4, upperAscii(kStockB)),
    textOf({{"id", countedId(0xf, 5)}, {"branch_batch_stock_id", 12}}),
    textOf({{"id", countedId(0xf, 6)}}),
    lot(7, kStockB),
    textOf({{"id", upperAscii(countedId(0xf, 1))}, {"branch_batch_stock_id", kStockB}}),
};

const std::vector<WhereCase> kCases{
    {"one stock, several lots", kLots, RowMember::stockId, {kStockA}},
    {"two stocks give each lot once, in held order", kLots, RowMember::stockId, {kStockB, kStockA, kStockB}},
    {"a stock id in another case is another stock", kLots, RowMember::stockId, {upperAscii(kStockB)}},
    {"a member that is a number is no text", kLots, RowMember::stockId, {"12"}},
    {"ids match in any case", kLots, RowMember::id, {upperAscii(countedId(0xf, 3))}},
    {"an id held twice in two cases gives both", kLots, RowMember::id, {countedId(0xf, 1)}},
    {"ids of several lots", kLots, RowMember::id, {countedId(0xf, 7), countedId(0xf, 2)}},
    {"nothing matches", kLots, RowMember::id, {countedId(0xf, 99)}},
    {"no values", kLots, RowMember::id, {}},
    {"a member no record has", kLots, RowMember::batchId, {kStockA}},
    {"a kind without held records", kStocks, RowMember::id, {kStockA, kStockB}},
    {"a kind nobody holds", "inventory.suppliers", RowMember::id, {kStockA}},
};

TEST(SaleRecordsTest, HeldLookupsFindWhatAScanOfTheKindFinds) {
    const SaleRecords records({{kLots, kHeldLots}}, {});
    expectLookupsAsScanned(records, kCases);
    // The cases see records, not only their absence.
    EXPECT_EQ(records.where(kLots, RowMember::stockId, {kStockB, kStockA}).size(), 5u);
    EXPECT_EQ(records.where(kLots, RowMember::id, {countedId(0xf, 1)}).size(), 2u);
}

TEST(SaleRecordsTest, LaidOverLookupsFindWhatAScanOfStoredAndLaidOverRecordsFinds) {
    const Texts storedLots{lot(1, kStockB), lot(10, kStockA), lot(11, kStockB), lot(7, kStockA)};
    const Texts storedStocks{textOf({{"id", kStockA}}), textOf({{"id", kStockB}})};
    auto stored = std::make_shared<const MemoryRows>(SaleRecords::RecordsByKind{{kLots, storedLots},
                                                                                {kStocks, storedStocks}});
    int decodes = 0;
    const SaleRecords records(stored, {{kLots, kHeldLots}}, nullptr, {}, [&decodes](const std::string& text) {
        ++decodes;
        return std::make_shared<const Json>(decodedRow(text));
    });
    // Every laid-over record is decoded as the records are made, and only then.
    EXPECT_EQ(decodes, int(kHeldLots.size()));
    expectLookupsAsScanned(records, kCases);
    EXPECT_EQ(decodes, int(kHeldLots.size()));
    // The held lots 1 and 7 replace the stored ones of their ids; the others stay before the held.
    const Texts byStock = records.where(kLots, RowMember::stockId, {kStockA});
    EXPECT_EQ(byStock, (Texts{lot(10, kStockA), lot(1, kStockA), lot(3, kStockA)}));
    std::vector<Json> all;
    for (const std::string& text : records.all(kLots)) all.push_back(decodedRow(text));
    EXPECT_EQ(*records.decoded(kLots), all);
}

// Once a kind has been looked up often, its records are found among them all
// decoded: the same records in the same order as the stored rows' lookups
// gave, the stored ones adjusted and those a laid-over record replaces left out.
TEST(SaleRecordsTest, LookupsPastManyFindInTheWholeKindWhatTheStoredRowsFound) {
    const Texts storedLots{lot(1, kStockB), lot(10, kStockA), lot(11, kStockB), lot(7, kStockA)};
    auto stored = std::make_shared<const MemoryRows>(SaleRecords::RecordsByKind{{kLots, storedLots}});
    const auto adjust = [](std::string_view, Texts& texts) {
        for (std::string& text : texts) {
            Json record = decodedRow(text);
            record["quantity"] = "2.000000";
            text = textOf(record);
        }
    };
    const SaleRecords records(stored, {{kLots, kHeldLots}}, adjust, {kLots},
                              [](const std::string& text) { return std::make_shared<const Json>(decodedRow(text)); });
    std::vector<std::vector<Json>> before;
    for (const WhereCase& c : kCases) before.push_back(records.decodedWhere(c.kind, c.member, c.values));
    for (const WhereCase& c : kCases) {
        const Texts many(SaleRecords::kLookupsBeforeWhole + 1, countedId(0xf, 99));
        records.sharedWhere(c.kind, RowMember::id, many);
    }
    const int storedLookups = stored->lookups;
    for (std::size_t at = 0; at < kCases.size(); ++at) {
        std::vector<Json> found;
        for (const auto& record : records.sharedWhere(kCases[at].kind, kCases[at].member, kCases[at].values)) {
            found.push_back(*record);
        }
        EXPECT_EQ(found, before[at]) << kCases[at].what;
    }
    EXPECT_EQ(stored->lookups, storedLookups);
    const std::vector<Json> byStock = records.decodedWhere(kLots, RowMember::stockId, {kStockA});
    ASSERT_EQ(byStock.size(), 3u);
    EXPECT_EQ(byStock[0].at("quantity"), "2.000000");
    EXPECT_EQ(byStock[1].at("quantity"), "1.000000");
}

}  // namespace
}  // namespace tovera::test
