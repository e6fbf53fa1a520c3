/*
 * Builds a checkpoint in memory and writes it straight into a Main's local tables, so a test
 * starts with replica rows, stock baselines and metadata in place without a sync. The seed object
 * only gathers rows and settings; installInto turns them into SQL inside the caller's transaction,
 * so edits made to the seed afterwards do not reach the database. The fixture opens the storage in
 * SetUp; a test then adjusts `seed`, calls install, and makes later writes through inJob. The
 * manifest, the metadata and the replica rows are tied together by one checkpoint id,
 * sample::kCheckpoint.
 */
#include "support/seeded_main_database.h"

#include <algorithm>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

std::string lowerAscii(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

std::string replicaKeyOf(const Json& row) {
    // An id that is a number or null counts as no id. The hash depends on content alone, so two
    // equal rows without an id get the same key.
    if (!row.contains("id") || !row.at("id").is_string()) return WireJson::canonicalHash(row);
    // An id of "AB-1" gives the key ["ab-1"], so ids that differ only in case name the same row.
    return WireJson::javascript(Json::array({lowerAscii(row.at("id").get<std::string>())}));
}

SeededMainDatabase::SeededMainDatabase() {
    auto& kinds = records_.kinds;
    kinds["identity.branches"] = {{{"id", sample::kBranchId}, {"pharmacy_id", sample::kPharmacyId},
                                   {"code", kBranchCode}, {"status", "ACTIVE"}}};
    // Assigned rather than appended, so these are the seed's only lots at the start. They add up
    // to 90 units, the on-hand figure that seededPharmacy gives kCentralStock.
    kinds["inventory.inventory_lots"] = {lot(kLateLot, kCentralStock, "2026-09-30", "40.000000"),
                                         lot(kEarlyLot, kCentralStock, "2026-03-31", "20.000000"),
                                         lot(kMiddleLot, kCentralStock, "2026-06-30", "30.000000")};
}

MainStoreScope SeededMainDatabase::scope() {
    return MainStoreScope(sample::kPharmacyId, sample::kBranchId, sample::kTerminalId);
}

Json SeededMainDatabase::lot(const std::string& id, const std::string& stockId, const std::string& expiry,
                             const std::string& quantity) {
    return {{"id", id},
            {"pharmacy_id", sample::kPharmacyId},
            {"branch_id", sample::kBranchId},
            {"branch_batch_stock_id", stockId},
            {"row_version", "1"},
            {"physical_on_hand_projection", quantity},
            {"on_hold_projection", "0.000000"},
            {"quarantine_projection", "0.000000"},
            {"effective_expiry_date", expiry},
            {"expiry_precision", "DAY"},
            {"original_expiry_value", expiry},
            {"received_at", "2025-01-10T08:00:00Z"},
            {"unit_acquisition_cost", "1.5000"}};
}

SeededMainDatabase& SeededMainDatabase::with(const std::string& kind, Json record) {
    // Creates the kind if it is new. A second row with the same id is not refused here; both stay
    // in the list and meet only in installInto.
    records_.kinds[kind].push_back(std::move(record));
    return *this;
}

SeededMainDatabase& SeededMainDatabase::change(std::function<void(SaleCatalogueRecords&)> edit) {
    // The edit runs at once, not at install time, so it sees just the rows added before this call.
    edit(records_);
    return *this;
}

SeededMainDatabase& SeededMainDatabase::separateCatalogue() {
    separate_ = true;
    return *this;
}

SeededMainDatabase& SeededMainDatabase::incorporatedThrough(std::string sequence) {
    incorporated_ = std::move(sequence);
    return *this;
}

void SeededMainDatabase::installInto(const StorageTransaction& transaction) const {
    Json manifest = sealedManifest(scope(), sample::kCheckpoint, sample::kRun, sample::kSession, 0, incorporated_);
    if (separate_) manifest["catalogue"] = "separate";
    SqliteConnection& db = transaction.connection();
    db.prepare("INSERT INTO local_checkpoint_stage(id,raw_manifest) VALUES(?,?)")
        .bindText(1, sample::kCheckpoint)
        .bindText(2, WireJson::javascript(manifest))
        .run();
    db.prepare("INSERT INTO local_checkpoint_installations(checkpoint_id,installed_at) VALUES(?,?)")
        .bindText(1, sample::kCheckpoint)
        .bindText(2, "2025-03-01T05:00:00Z")
        .run();
    // The metadata takes the same incorporated_ text as the manifest above, which keeps the two in
    // agreement.
    db.prepare("UPDATE main_metadata SET checkpoint_id=?,incorporated_sequence=? WHERE id=1")
        .bindText(1, sample::kCheckpoint)
        .bindText(2, incorporated_)
        .run();
    // Rows go in by list order, so when two collide on a unique key the later one replaces the
    // earlier.
    auto insert = db.prepare(
        "INSERT OR REPLACE INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) VALUES(?,?,?,?)");
    for (const auto& [kind, rows] : records_.kinds) {
        for (const Json& row : rows) {
            insert.bindText(1, sample::kCheckpoint).bindText(2, kind).bindText(3, replicaKeyOf(row));
            insert.bindText(4, WireJson::javascript(row)).run();
            // SQLite does not accept new bindings on a stepped statement until it is reset.
            insert.reset();
        }
    }
    // The checkpoint's lot quantities are the stock baselines.
    auto baseline = db.prepare("INSERT OR REPLACE INTO stock_baselines(lot_id,quantity) VALUES(?,?)");
    // A seed whose lots kind was erased throws here, as does a lot without a quantity; an empty
    // list is fine and writes no baselines.
    for (const Json& lot : records_.kinds.at("inventory.inventory_lots")) {
        baseline.bindText(1, lot.at("id").get<std::string>()).bindText(2, lot.at("physical_on_hand_projection").get<std::string>()).run();
        baseline.reset();
    }
}

void SeededMainTest::SetUp() {
    TempFolderTest::SetUp();
    openStorage();
    inJob([](StorageTransaction& transaction) {
        transaction.connection().exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1");
    });
}

void SeededMainTest::openStorage() {
    // store_ belongs to the fixture and outlives storage_, so a second open works with the same
    // secure store as the first.
    storage_ = runTask(MainStorage::open(path("main/main.sqlite"), SeededMainDatabase::scope(),
                                         MainDatabaseKeys(store_)));
}

void SeededMainTest::reopen() {
    // The old storage is closed and destroyed before the file is opened again. last_sequence is
    // not put back to 0, because only SetUp does that, so a test sees what it stored.
    runTask(storage_->close());
    storage_.reset();
    openStorage();
}

void SeededMainTest::TearDown() {
    // storage_ is still null when SetUp failed before the open finished.
    if (storage_) runTask(storage_->close());
    storage_.reset();
}

void SeededMainTest::install() {
    inJob([this](StorageTransaction& transaction) { seed.installInto(transaction); });
}

void SeededMainTest::inJob(std::function<void(StorageTransaction&)> step) { runTask(storage_->serialized(step)); }

void SeededMainTest::putDocument(const std::string& kind, const std::string& id, const Json& object) {
    // Capturing by value copies the arguments, so the step holds no references into the caller.
    inJob([=](StorageTransaction& transaction) {
        LocalDocuments(transaction.connection()).put(kind, id, WireJson::javascript(object));
    });
}

void SeededMainTest::installRow(const std::string& kind, const Json& row, const std::string& recordKey) {
    // A plain INSERT, unlike installInto, so a clash on a unique key is an error and not a silent
    // replacement. It writes no stock baseline, even for a lot.
    inJob([=](StorageTransaction& transaction) {
        transaction.connection()
            .prepare("INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) VALUES(?,?,?,?)")
            .bindText(1, sample::kCheckpoint)
            .bindText(2, kind)
            .bindText(3, recordKey.empty() ? replicaKeyOf(row) : recordKey)
            .bindText(4, WireJson::javascript(row))
            .run();
    });
}

}  // namespace tovera::test
