/*
 * Checks that the indexed lookup of catalogue rows gives the same rows, in the same order, as
 * walking the whole decoded kind and comparing the member row by row. The store is seeded with
 * rows chosen to mislead an index, one snapshot is taken inside a storage job, and two indexes are
 * built over it. The first is asked case by case and compared with the full walk. The second is
 * first told all the values of a lookup at once and must then agree with the first.
 */
#include "main_runtime/sales/indexed_catalogue_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "protocol/core/members.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// The member is given twice: as the enum the index takes and as the JSON key the full walk
// compares. Both must name the same member, or a case would compare two different questions.
struct LookupCase {
    const char* kind;
    RowMember member;
    const char* memberName;
    std::string value;
};

// The rows a lookup finds are those of the whole decoded kind whose member is
// exactly the text, in the kind's order: installed rows, rows held from local
// documents, and neither a row naming the id in another letter case nor one
// whose member is not text.
class IndexedCatalogueRowsTest : public SeededMainTest {};

TEST_F(IndexedCatalogueRowsTest, FindTheRowsOfTheWholeKindWithExactlyTheTextInItsOrder) {
    install();
    // This batch holds product_id as the number 12, and one of the cases below asks for the text
    // "12".
    Json numbered = SaleCatalogueRecords::centralBatch(countedId(0xe, 7));
    numbered["product_id"] = 12;
    installRow("catalog.manufacturing_batches", numbered);
    Json adopted = SaleCatalogueRecords::centralBatch(countedId(0xe, 8));
    adopted["product_id"] = kCentralProduct;
    installRow("catalog.manufacturing_batches", adopted);
    putDocument("TRANSFER_BATCH", "t1", SaleCatalogueRecords::centralBatch(upperAscii(kCentralBatch)));

    const std::vector<LookupCase> cases{
        {"catalog.manufacturing_batches", RowMember::id, "id", kCentralBatch},
        {"catalog.manufacturing_batches", RowMember::id, "id", upperAscii(kCentralBatch)},
        {"catalog.manufacturing_batches", RowMember::productId, "product_id", kCentralProduct},
        {"catalog.manufacturing_batches", RowMember::productId, "product_id", "12"},
        {"catalog.pharmacy_products", RowMember::productId, "product_id", kCentralProduct},
        {"catalog.packaging_units", RowMember::id, "id", kStrip},
        {"inventory.branch_batch_stocks", RowMember::batchId, "manufacturing_batch_id", kCentralBatch},
        {"inventory.inventory_lots", RowMember::stockId, "branch_batch_stock_id", kCentralStock},
        {"inventory.inventory_lots", RowMember::id, "id", kEarlyLot},
    };
    MainStorage& storage = *storage_;
    runTask(storage_->read([&cases, &storage](StorageTransaction& transaction) {
        const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        const IndexedCatalogueRows rows(snapshot);
        for (const LookupCase& c : cases) {
            const auto decoded = snapshot.decodedRecords(c.kind);
            std::vector<Json> whole;
            for (const Json& row : *decoded) {
                if (memberIs(row, c.memberName, c.value)) whole.push_back(row);
            }
            std::vector<Json> found;
            // The index hands out pointers to rows, so the rows are copied out to be compared by
            // content.
            for (const Json* row : rows.with(c.kind, c.member, c.value)) found.push_back(*row);
            EXPECT_EQ(found, whole) << c.kind << " " << c.memberName << " " << c.value;
            // The addresses are compared, not the rows: a repeated question must be answered with
            // the very same list.
            EXPECT_EQ(&rows.with(c.kind, c.member, c.value), &rows.with(c.kind, c.member, c.value)) << "asked once";
        }
        // Found for all the cases of a lookup at once, each case's rows are the same.
        const IndexedCatalogueRows prefetched(snapshot);
        for (const LookupCase& c : cases) {
            std::vector<std::string> values;
            for (const LookupCase& other : cases) {
                // The kinds are C strings, so one side is wrapped in a string_view to compare the
                // characters and not the pointers. For the batch id lookup this gathers two
                // values, the id and its upper-case form.
                if (std::string_view(other.kind) == c.kind && other.member == c.member) values.push_back(other.value);
            }
            prefetched.prefetch(c.kind, c.member, values);
            std::vector<Json> alone;
            for (const Json* row : rows.with(c.kind, c.member, c.value)) alone.push_back(*row);
            std::vector<Json> together;
            for (const Json* row : prefetched.with(c.kind, c.member, c.value)) together.push_back(*row);
            EXPECT_EQ(together, alone) << c.kind << " " << c.memberName << " " << c.value;
        }
        // The cases look at rows, not only at their absence.
        EXPECT_EQ(rows.with("catalog.manufacturing_batches", RowMember::productId, kCentralProduct).size(), 3u);
        // Only the local document t1 was written under the upper-case id.
        EXPECT_EQ(rows.with("catalog.manufacturing_batches", RowMember::id, upperAscii(kCentralBatch)).size(), 1u);
        return 0;
    }));
}

}  // namespace
}  // namespace tovera::test
