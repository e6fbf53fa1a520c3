#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/json.h"
#include "support/memory_secure_store.h"
#include "support/temp_folder.h"

namespace tovera::test {

inline const std::string kBranchCode = "CAI01";
// Three lots of the central stock, listed latest expiry first.
inline const std::string kLateLot = countedId(9, 3);
inline const std::string kMiddleLot = countedId(9, 2);
inline const std::string kEarlyLot = countedId(9, 1);

// The replica rows of one installed checkpoint of a small Main: the catalogue
// of SaleCatalogueRecords (products with packaging units, tax rules, a
// customer), the pharmacy and branch, and three lots of the central stock
// expiring in 2026-03, 2026-06 and 2026-09 with their quantities as stock
// baselines. A test changes only what differs.
class SeededMainDatabase {
public:
    SeededMainDatabase();

    static MainStoreScope scope();
    static Json lot(const std::string& id, const std::string& stockId, const std::string& expiry,
                    const std::string& quantity);

    SeededMainDatabase& with(const std::string& kind, Json record);
    SeededMainDatabase& change(std::function<void(SaleCatalogueRecords&)> edit);
    // The manifest says "catalogue": "separate".
    SeededMainDatabase& separateCatalogue();
    SeededMainDatabase& incorporatedThrough(std::string sequence);

    const SaleCatalogueRecords& records() const { return records_; }
    // Installs the checkpoint with its rows through the production schema.
    void installInto(const StorageTransaction& transaction) const;

private:
    SaleCatalogueRecords records_;
    bool separate_ = false;
    std::string incorporated_ = "0";
};

// The key of a row within its kind: the JSON array of its lower-case id, or
// the row's hash when it has no id.
std::string replicaKeyOf(const Json& row);

// An open Main storage of the seed's scope whose sequence boundary is at 0.
class SeededMainTest : public TempFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Installs `seed` (changed first as the test needs).
    void install();
    // Closes the storage and opens its file again, as a restart does.
    void reopen();
    void inJob(std::function<void(StorageTransaction&)> step);
    void putDocument(const std::string& kind, const std::string& id, const Json& object);
    // Adds a row to the installed checkpoint, under its own key unless one is given.
    void installRow(const std::string& kind, const Json& row, const std::string& recordKey = "");

    SeededMainDatabase seed;
    std::unique_ptr<MainStorage> storage_;

private:
    void openStorage();

    MemorySecureStore store_;
};

}  // namespace tovera::test
