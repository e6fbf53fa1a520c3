/*
 * Runs the search for alternatives over a seeded database, from the medical tables and the sale
 * catalogue to the stock of the branch. The fixture adds products that match medically but differ
 * in whether they can be sold, and each test then fills the medical tables through a job. Searches
 * run inside a storage transaction that also takes the catalogue snapshot. The last test changes
 * the medical products in several ways and checks that the next search reflects each change.
 */
#include "main_runtime/medical/alternatives.h"

#include <gtest/gtest.h>

#include "main_runtime/medical/medical_fixture.h"
#include "main_runtime/medical/medical_staging.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

const std::string kAsked = countedId(0xc, 31);
const std::string kNoStock = countedId(0xc, 32);
const std::string kCopiedTwice = countedId(0xc, 33);
const std::string kAskedBatch = countedId(0xe, 31);
const std::string kAskedStock = countedId(0xa, 31);

Json centralProduct(const std::string& id, const std::string& name) {
    return {{"id", id}, {"status", "ACTIVE"}, {"category", "MEDICINE"}, {"canonical_name", name}};
}

// The count makes the copy's own id, so the same central product can be given two copies with
// different ids. The null names and categories leave the copy with no values of its own.
Json copyOf(const std::string& product, unsigned count) {
    return {{"id", countedId(0xd, count)}, {"pharmacy_id", sample::kPharmacyId}, {"product_id", product},
            {"catalog_scope", "CENTRAL"}, {"status", "ACTIVE"}, {"category", nullptr}, {"local_category", nullptr},
            {"local_name", nullptr}};
}

class AlternativesTest : public SeededMainTest {
protected:
    void SetUp() override {
        SeededMainTest::SetUp();
        Json askedBatch = SaleCatalogueRecords::centralBatch(kAskedBatch);
        // The shared batch record is pointed at the asked product, so that the stock and lot added
        // below belong to it.
        askedBatch["product_id"] = kAsked;
        seed.with("catalog.central_products", centralProduct(kAsked, "Panadol"))
            .with("catalog.central_products", centralProduct(kNoStock, "Adol"))
            .with("catalog.central_products", centralProduct(kCopiedTwice, "Twice"))
            .with("catalog.pharmacy_products", copyOf(kNoStock, 31))
            .with("catalog.pharmacy_products", copyOf(kCopiedTwice, 32))
            .with("catalog.pharmacy_products", copyOf(kCopiedTwice, 33))
            .with("catalog.manufacturing_batches", askedBatch)
            .with("inventory.branch_batch_stocks", SaleCatalogueRecords::stock(kAskedStock, kAskedBatch, "44.5000"))
            .with("inventory.inventory_lots", SeededMainDatabase::lot(countedId(9, 31), kAskedStock, "2020-01-31", "1.000000"));
        install();
    }

    // Writes the medical rows and, if held is true, also records the parts as downloaded. With
    // false the rows exist but the search must still answer that nothing was downloaded.
    void medical(bool held = true) {
        inJob([held](StorageTransaction& transaction) {
            MedicalFixture fixture(transaction.connection());
            // kCentralProduct and kNoStock share the asked product's ingredient and strength, so
            // both belong in the first group. kCopiedTwice shares only the effect and would belong
            // in the third. What is missing from an answer is therefore due to stock or copies,
            // not to the medical match.
            fixture.usageType("ORAL", "Oral", 1)
                .ingredient("para", "Paracetamol")
                .effect("e-pain", "Pain relief")
                .product(kAsked, "ORAL", {"e-pain"}, {{"para", "500 mg", "500MG"}})
                .product(kCentralProduct, "ORAL", {}, {{"para", "500 mg", "500MG"}})
                .product(kNoStock, "ORAL", {}, {{"para", "500 mg", "500MG"}})
                .product(kCopiedTwice, "ORAL", {"e-pain"}, {});
            if (held) fixture.parts();
        });
    }

    AlternativesAnswer find(const std::string& id) {
        return runTask(storage_->read([this, id](StorageTransaction& transaction) {
            const MainSaleLots saleLots(*storage_);
            // The snapshot is taken in the transaction that also runs the search, so catalogue and
            // medical data are read from the same state.
            const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(*storage_).snapshotInTransaction(transaction);
            return findAlternatives(transaction, saleLots, snapshot, "2025-03-01", id);
        }));
    }
};

TEST_F(AlternativesTest, OffersWhatThisBranchSellsToday) {
    medical();
    const AlternativesAnswer answer = find(kAsked);
    EXPECT_FALSE(answer.reason());
    EXPECT_EQ(answer.asked().nameEn(), "Panadol");
    ASSERT_EQ(answer.asked().effects().size(), 1u);
    ASSERT_EQ(answer.groups().size(), 3u);
    // The empty groups are still listed, so the checks can address a group by its position.
    EXPECT_TRUE(answer.groups()[1].items().empty());
    EXPECT_TRUE(answer.groups()[2].items().empty()) << "copied twice, so not offered";
    ASSERT_EQ(answer.groups()[0].items().size(), 1u) << "the product without stock is left out";
    const AlternativeItem& item = answer.groups()[0].items()[0];
    EXPECT_EQ(item.product().productId(), kCentralProduct);
    EXPECT_EQ(item.product().nameEn(), "Calmol");
    ASSERT_EQ(item.product().ingredients().size(), 1u);
    EXPECT_EQ(item.product().ingredients()[0].strengthText(), "500 mg");
    EXPECT_EQ(item.unit(), "TABLET");
    EXPECT_EQ(item.available(), "90.000000");
    EXPECT_EQ(item.price(), "50.0000");
    std::vector<std::string> sell;
    for (const AlternativeSell& pair : item.sell()) sell.push_back(pair.packagingUnitId());
    // The units are compared in order as well as by content: box, strip, then tablet.
    EXPECT_EQ(sell, (std::vector<std::string>{kBox, kStrip, kTablet}));
    EXPECT_TRUE(item.product().alsoAt().empty());
}

TEST_F(AlternativesTest, ReasonsAndRefusals) {
    medical(false);
    EXPECT_EQ(find(kAsked).reason(), "NOT_DOWNLOADED");
    EXPECT_TRUE(find(kAsked).groups().empty());
    inJob([](StorageTransaction& transaction) { MedicalFixture(transaction.connection()).parts(); });
    // This product has no ingredients, but its usage type and effect are enough for a search
    // without a reason.
    EXPECT_EQ(find(kCopiedTwice).reason(), std::nullopt);
    inJob([](StorageTransaction& transaction) {
        // Clearing the usage type leaves the ingredients in place. The answer gives a reason but
        // must still describe the asked product with its one ingredient.
        transaction.connection().exec("UPDATE local_medical_products SET usage_type=NULL");
    });
    const AlternativesAnswer noData = find(kAsked);
    EXPECT_EQ(noData.reason(), "NO_MEDICAL_DATA");
    EXPECT_EQ(noData.asked().ingredients().size(), 1u);
    // A product that cannot be asked about raises an exception; a reason is given only for one
    // that was found.
    EXPECT_THROW(find(kOwnProduct), UnknownAlternativesProduct);
    EXPECT_THROW(find(countedId(0xc, 99)), UnknownAlternativesProduct);
}

// The candidates are looked up through links held beside the connection: what
// a write, a rolled-back write or a swapped-in part leaves must show at once.
TEST_F(AlternativesTest, CandidatesFollowTheMedicalProductsAsTheyMove) {
    medical();
    // Flattens the groups into one list, since these checks ask only whether a product is offered
    // and not in which group.
    const auto offered = [this] {
        std::vector<std::string> ids;
        const AlternativesAnswer answer = find(kAsked);
        for (const AlternativeGroup& group : answer.groups()) {
            for (const AlternativeItem& item : group.items()) ids.push_back(item.product().productId());
        }
        return ids;
    };
    const std::vector<std::string> calmol{kCentralProduct};
    // The starting state has to offer the product, or the empty results further down would prove
    // nothing.
    ASSERT_EQ(offered(), calmol);
    // Both columns are cleared, because either a shared ingredient or a shared effect could link
    // the product to the asked one.
    const std::string unlinked = "UPDATE local_medical_products SET ingredients='[]',effect_ids='[]' WHERE product_id='" +
                                 kCentralProduct + "'";
    inJob([&](StorageTransaction& transaction) { transaction.connection().exec(unlinked); });
    EXPECT_TRUE(offered().empty()) << "a write to the products";

    // Copies the ingredients of kNoStock, which still equal those of the asked product, and so
    // links kCentralProduct again.
    const std::string linked = "UPDATE local_medical_products SET ingredients=(SELECT ingredients FROM "
                               "local_medical_products WHERE product_id='" + kNoStock + "') WHERE product_id='" +
                               kCentralProduct + "'";
    // The write must be visible to a search inside its own job and be gone once the job fails.
    // Anything kept beside the connection therefore has to follow the rollback too.
    EXPECT_THROW(runTask(storage_->serialized([&](StorageTransaction& transaction) {
                     transaction.connection().exec(linked);
                     const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(*storage_).snapshotInTransaction(transaction);
                     if (findAlternatives(transaction, MainSaleLots(*storage_), snapshot, "2025-03-01", kAsked)
                             .groups()[0]
                             .items()
                             .empty()) {
                         // A logic_error is not a runtime_error, so this exit fails the
                         // surrounding EXPECT_THROW instead of passing for the intended rollback.
                         throw std::logic_error("the write inside the job is not seen");
                     }
                     throw std::runtime_error("rolled back");
                 })),
                 std::runtime_error);
    EXPECT_TRUE(offered().empty()) << "a rolled-back write";

    inJob([&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // The next table starts as a full copy of the live one, and only the copy is linked again.
        // The live table stays unlinked until the swap, so the product can come back only through
        // the part swapped in.
        db.exec("INSERT INTO local_medical_products_next SELECT * FROM local_medical_products");
        db.exec("UPDATE local_medical_products_next SET ingredients=(SELECT ingredients FROM local_medical_products "
                "WHERE product_id='" + kNoStock + "') WHERE product_id='" + kCentralProduct + "'");
        StagedPart part{"PRODUCTS", "v2", medicalTablesOf("PRODUCTS"), {4}, {}, 0};
        swapStagedPart(db, part, "2024-03-02T10:00:00.000000Z");
    });
    EXPECT_EQ(offered(), calmol) << "a part swapped in";
}

}  // namespace
}  // namespace tovera::test
