#pragma once

#include "main_runtime/medical/medical_fixture.h"
#include "main_runtime/migrated_database.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/storage/main_storage.h"

namespace tovera::test {

// A migrated database inside one open transaction, with a small catalogue
// and the medical rows a test writes.
class MedicalAdviceTest : public MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        db_.exec("BEGIN");
    }
    void TearDown() override {
        db_.exec("ROLLBACK");
        transaction_.expire();
        MigratedDatabaseTest::TearDown();
    }

    // A central medicine with a pharmacy copy, a batch and a stock at this branch.
    void addMedicine(const std::string& product, const std::string& name, const std::string& stock,
                     const std::string& category = "MEDICINE") {
        const std::string batch = "batch-" + stock;
        catalogue_.kinds["catalog.central_products"].push_back(
            {{"id", product}, {"status", "ACTIVE"}, {"category", category}, {"canonical_name", name}});
        Json batchRecord = SaleCatalogueRecords::centralBatch(batch);
        batchRecord["product_id"] = product;
        catalogue_.kinds["catalog.manufacturing_batches"].push_back(batchRecord);
        catalogue_.kinds["inventory.branch_batch_stocks"].push_back(SaleCatalogueRecords::stock(stock, batch, "10.0000"));
    }

    SaleCatalogueRecords catalogue_;
    MedicalFixture medical_{db_};
    StorageTransaction transaction_{db_};
};

}  // namespace tovera::test
