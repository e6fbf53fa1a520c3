/*
 * Checks which rows are in force when they can come from an installed checkpoint and from the
 * separately downloaded catalogue table. Tests adjust seed, call install(), add downloaded rows
 * with storeCatalogueRow() and then read through the whole, paged or by-member queries. If the
 * catalogue is not separate, the table is ignored. If it is, packaging units come from the table
 * alone, while a downloaded batch replaces the checkpoint's copy and the other checkpoint batches
 * remain. The separate flag has to be set before install().
 */
#include "main_runtime/catalogue/current_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

using Kinds = std::optional<std::vector<std::string>>;

class CurrentRowsTest : public SeededMainTest {
protected:
    // Writes straight to the table, with the record key taken from the row as the replica does.
    // The group key is the same for all rows, which the tests do not depend on.
    void storeCatalogueRow(const std::string& kind, const Json& row) {
        inJob([=](StorageTransaction& transaction) {
            transaction.connection()
                .prepare("INSERT INTO local_catalogue_rows(kind,record_key,group_key,raw_json) VALUES(?,?,?,?)")
                .bindText(1, kind)
                .bindText(2, replicaKeyOf(row))
                .bindText(3, "C:" + kCentralProduct)
                .bindText(4, WireJson::javascript(row))
                .run();
        });
    }

    // No list of kinds means all kinds, whereas an empty list means none; a caller must not use
    // one for the other.
    std::vector<ReplicaRow> rows(const Kinds& kinds = std::nullopt) {
        return runTask(storage_->read([kinds](StorageTransaction& transaction) {
            return currentRows(transaction.connection(), kinds);
        }));
    }

    // Every row of currentRows(), read two rows a page, as "kind|key|text" in key order.
    std::set<std::string> pagedRows() {
        return runTask(storage_->read([](StorageTransaction& transaction) {
            std::set<std::string> seen;
            // Two rows a page is less than the three lots of the seeded checkpoint, so a kind has
            // to continue across a page boundary.
            forEachCurrentRowPage(transaction.connection(), 2, [&](const std::vector<ReplicaRow>& page) {
                EXPECT_LE(page.size(), 2u);
                for (const ReplicaRow& row : page) seen.insert(row.kind + "|" + row.recordKey + "|" + row.rawJson);
            });
            return seen;
        }));
    }

    // Uses the same "kind|key|text" form as pagedRows(), so the two sets can be compared directly.
    std::set<std::string> allRows() {
        std::set<std::string> seen;
        for (const ReplicaRow& row : rows()) seen.insert(row.kind + "|" + row.recordKey + "|" + row.rawJson);
        return seen;
    }

    // The raw texts of the kind, in the order returned.
    static std::vector<std::string> textsOf(const std::vector<ReplicaRow>& rows, const std::string& kind) {
        std::vector<std::string> texts;
        for (const ReplicaRow& row : rows) {
            if (row.kind == kind) texts.push_back(row.rawJson);
        }
        return texts;
    }

    // The stored rows of each kind are those currentRows() has, and the members find theirs.
    void expectStoredRowsAgree(bool separate) {
        // install() takes the seed as it stands, so this choice cannot be made later in the test.
        if (separate) seed.separateCatalogue();
        install();
        storeCatalogueRow("catalog.packaging_units", catalogueUnit);
        storeCatalogueRow("catalog.manufacturing_batches", catalogueBatch);
        const auto all = rows();
        // Picks the query by kind alone when no member is given, otherwise the one by member and
        // values. separate is passed on to the query, so it has to agree with what was installed.
        const auto found = [this, separate](std::string kind, std::optional<RowMember> member,
                                            std::vector<std::string> values) {
            return runTask(storage_->read([=](StorageTransaction& transaction) {
                SqliteConnection& db = transaction.connection();
                std::vector<std::string> texts;
                for (const ReplicaRow& row : member ? storedRowsOf(db, separate, kind, *member, values)
                                                    : storedRowsOf(db, separate, kind)) {
                    texts.push_back(row.rawJson);
                }
                return texts;
            }));
        };
        for (const std::string kind : {"catalog.packaging_units", "catalog.manufacturing_batches",
                                       "inventory.inventory_lots", "pos.customers"}) {
            // These are lists and not sets, so the stored query must return the rows of a kind in
            // the same order as currentRows().
            EXPECT_EQ(found(kind, std::nullopt, {}), textsOf(all, kind)) << kind;
        }
        const std::string unit = WireJson::javascript(catalogueUnit);
        const auto units = found("catalog.packaging_units", RowMember::productId, {kCentralProduct});
        EXPECT_EQ(std::count(units.begin(), units.end(), unit), separate ? 1 : 0);
        // The checkpoint holds four units, three of them for this product. With a separate
        // catalogue they all give way to the single downloaded one.
        EXPECT_EQ(units.size(), separate ? 1u : 3u);
        // The id ignores letter case; other members compare exactly.
        const Json batch = separate ? catalogueBatch : SaleCatalogueRecords::centralBatch(kCentralBatch);
        EXPECT_EQ(found("catalog.manufacturing_batches", RowMember::id, {upperAscii(kCentralBatch)}),
                  std::vector<std::string>{WireJson::javascript(batch)});
        // The exact stock id finds all three lots; its upper-case form below finds none, unlike
        // the batch id above.
        EXPECT_EQ(found("inventory.inventory_lots", RowMember::stockId, {kCentralStock}).size(), 3u);
        EXPECT_TRUE(found("inventory.inventory_lots", RowMember::stockId, {upperAscii(kCentralStock)}).empty());
        // An empty list of values matches nothing and does not mean an absent filter.
        EXPECT_TRUE(found("inventory.inventory_lots", RowMember::stockId, {}).empty());
    }

    // Has the id of a batch in the checkpoint but another printed price, so the raw text shows
    // which copy was returned.
    const Json catalogueBatch = [] {
        Json batch = SaleCatalogueRecords::centralBatch(kCentralBatch);
        batch["official_printed_price"] = "60.0000";
        return batch;
    }();
    // Its text occurs nowhere in the checkpoint, so counting that text tells whether the table was
    // read.
    const Json catalogueUnit = SaleCatalogueRecords::centralUnit(countedId(0xb, 9), "PACK", "5", false);
};

// The table has a row, but the flag is off, so it must not show in the whole, the paged or the
// filtered read.
TEST_F(CurrentRowsTest, WithoutSeparateCatalogueTheCatalogueTableIsIgnored) {
    install();
    storeCatalogueRow("catalog.packaging_units", catalogueUnit);

    const auto all = rows();
    EXPECT_EQ(pagedRows(), allRows());
    // Four is the checkpoint's own count; five would mean that the downloaded unit had slipped in.
    EXPECT_EQ(textsOf(all, "catalog.packaging_units").size(), 4u);
    EXPECT_EQ(textsOf(all, "inventory.inventory_lots").size(), 3u);
    const auto units = rows(std::vector<std::string>{"catalog.packaging_units"});
    EXPECT_EQ(units.size(), 4u);
    EXPECT_TRUE(rows(std::vector<std::string>{}).empty());
}

TEST_F(CurrentRowsTest, SeparateCatalogueTakesTheCatalogueKindsFromTheDownload) {
    // Adds a third batch to the two the checkpoint already has, one that has no downloaded copy.
    seed.separateCatalogue().with("catalog.manufacturing_batches", SaleCatalogueRecords::centralBatch(countedId(0xe, 7)));
    install();
    storeCatalogueRow("catalog.packaging_units", catalogueUnit);
    storeCatalogueRow("catalog.manufacturing_batches", catalogueBatch);

    const auto all = rows();
    EXPECT_EQ(pagedRows(), allRows()) << "pages hold the same rows, the downloaded batch in place of the checkpoint's";
    EXPECT_EQ(textsOf(all, "catalog.packaging_units"), std::vector<std::string>{WireJson::javascript(catalogueUnit)});
    // No tax rule was put in the table, and for this kind the checkpoint is not used as a
    // fallback.
    EXPECT_TRUE(textsOf(all, "catalog.tax_rules").empty());
    EXPECT_EQ(textsOf(all, "inventory.inventory_lots").size(), 3u);
    // The downloaded batch wins over the checkpoint's copy; the checkpoint-only batches stay.
    const auto batches = textsOf(all, "catalog.manufacturing_batches");
    // Three in the checkpoint and one downloaded make three, not four, because the downloaded one
    // takes the place of its namesake.
    EXPECT_EQ(batches.size(), 3u);
    EXPECT_EQ(std::count(batches.begin(), batches.end(), WireJson::javascript(catalogueBatch)), 1);
    // Checkpoint rows first, then the downloaded ones.
    const std::set<std::string> lastTwo{all[all.size() - 2].rawJson, all.back().rawJson};
    EXPECT_EQ(lastTwo, (std::set<std::string>{WireJson::javascript(catalogueBatch), WireJson::javascript(catalogueUnit)}));
}

TEST_F(CurrentRowsTest, SeparateCatalogueAnswersAskedKindsFromTheirSource) {
    seed.separateCatalogue();
    install();
    storeCatalogueRow("catalog.packaging_units", catalogueUnit);
    storeCatalogueRow("catalog.manufacturing_batches", catalogueBatch);

    // expected lists only the kinds that return rows, so a kind that is asked for but missing from
    // the map must give none.
    struct Case {
        std::vector<std::string> kinds;
        std::map<std::string, std::size_t> expected;
    };
    // In the third case tax rules are asked for and left out of the counts. In the last, two
    // checkpoint batches with one replaced still make two.
    const std::vector<Case> cases = {
        {{"inventory.inventory_lots"}, {{"inventory.inventory_lots", 3}}},
        {{"catalog.packaging_units"}, {{"catalog.packaging_units", 1}}},
        {{"catalog.tax_rules", "pos.customers"}, {{"pos.customers", 1}}},
        {{"catalog.manufacturing_batches"}, {{"catalog.manufacturing_batches", 2}}},
    };
    for (const Case& c : cases) {
        const auto found = rows(c.kinds);
        std::map<std::string, std::size_t> counts;
        // A kind gets an entry when its first row is seen, so rows of a kind nobody asked for
        // would also break the comparison.
        for (const ReplicaRow& row : found) ++counts[row.kind];
        EXPECT_EQ(counts, c.expected) << c.kinds.front();
    }
}

// Here the table's rows are present but must stay out of both kinds of lookup.
TEST_F(CurrentRowsTest, StoredRowsAreTheRowsInForceFoundByTheirMembers) { expectStoredRowsAgree(false); }

TEST_F(CurrentRowsTest, StoredRowsOfASeparateCatalogueComeFromItsTable) { expectStoredRowsAgree(true); }

// install() is not called, so the lookup of the flag must cope with a store that has no
// checkpoint, and reading the rows gives an empty list instead of an error.
TEST_F(CurrentRowsTest, NoInstalledCheckpointIsNotSeparate) {
    EXPECT_FALSE(runTask(storage_->read([](StorageTransaction& transaction) {
        return separateCatalogueInstalled(transaction.connection());
    })));
    EXPECT_TRUE(rows().empty());
}

}  // namespace
}  // namespace tovera::test
