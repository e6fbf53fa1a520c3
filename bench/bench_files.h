#pragma once

#include <benchmark/benchmark.h>

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include "bench_main.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_database_cipher.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/shift_close_gate.h"
#include "protocol/core/failures.h"
#include "protocol/sync/main_store_scope.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/sample_ids.h"

// One Main database file for a whole benchmark program, with its key in an
// in-memory store, so bare SQLCipher can open the same file.
namespace tovera::bench {

struct BenchFiles {
    QTemporaryDir folder;
    QString file = folder.filePath("terminal/main.sqlite");
    test::MemorySecureStore store;
    MainStoreScope scope{test::sample::kPharmacy, test::sample::kBranch, test::sample::kTerminal};
    MainDatabaseKeys keys{store};
    std::string key() const { return *store.entry(MainDatabaseKeys::nameFor(file)); }
};

inline BenchFiles& files() {
    static BenchFiles shared;
    return shared;
}

// The bare side of a comparison: SQLCipher opened and keyed by hand on the same file.
inline SqliteConnection openBareKeyed() {
    auto db = SqliteConnection::open(files().file.toStdString());
    mainCipherSetup(db, files().key());
    return db;
}

// A bare connection set as the storage's own connection is.
inline SqliteConnection openBareLikeStorage() {
    auto db = openBareKeyed();
    db.exec("PRAGMA foreign_keys = ON");
    return db;
}

// The session whose lease the writer benchmarks hold.
inline const std::string kSession = "3d4e5f6a-7b8c-4d9e-bfa0-2b3c4d5e6f7a";

inline void requireLeaseOwnerText(const std::string& owner) {
    if (owner != kSession) throw StateError("Foreign Main lease");
}

// The file exists, encrypted and at the current schema, with its boundary
// and this session's lease, before anything is measured.
inline void createLeasedFile() {
    auto created = test::runTask(MainStorage::open(files().file, files().scope, files().keys));
    test::runTask(created->serialized([](StorageTransaction& transaction) {
        transaction.connection().exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1");
        transaction.connection().exec("INSERT INTO local_business_gates VALUES('LEASE','" + kSession + "')");
    }));
    test::runTask(created->close());
}

// The bare side of one branch writer command, inside the caller's transaction:
// the reads the writer makes before a body (an identical retry's stored result,
// the shift-close hold, a reserved directive slot, the lease), the next
// sequence, `documents`, the envelope, the stored result and the sequence kept.
inline void bareCommandWrites(SqliteConnection& db, const std::string& actorKey, const std::string& requestId,
                              const std::string& operationId, const std::string& envelope,
                              const std::function<void(const std::string& owner)>& checkLease,
                              const std::function<void(LocalDocuments&)>& documents) {
    auto retry = db.prepare(
        "SELECT r.intent_hash,r.result_json,o.envelope FROM local_requests r "
        "JOIN local_outbox o ON o.operation_id=r.operation_id WHERE actor_key=? AND request_id=?");
    retry.bindText(1, actorKey).bindText(2, requestId);
    if (retry.step()) throw StateError("Bare request already stored");
    auto held = db.prepare("SELECT 1 FROM local_runtime_state WHERE state_key=?");
    held.bindText(1, kCloseShiftRequiredKey);
    if (held.step()) throw StateError("Bare command held for the shift close");
    LocalDocuments kept(db);
    if (kept.one("MAIN_DIRECTIVE_SEQUENCE_SLOT", files().scope.terminalId())) throw StateError("Bare slot reserved");
    auto gates = db.prepare("SELECT name,owner FROM local_business_gates");
    while (gates.step()) checkLease(gates.text(1));
    auto last = db.prepare("SELECT last_sequence FROM main_metadata WHERE id=1");
    last.step();
    const std::string sequence = std::to_string(std::stoll(last.text(0)) + 1);
    documents(kept);
    db.prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES(?,?,?)")
        .bindText(1, operationId)
        .bindText(2, sequence)
        .bindBlob(3, envelope)
        .run();
    db.prepare("INSERT INTO local_requests(actor_key,request_id,intent_hash,result_json,operation_id) "
               "VALUES(?,?,?,?,?)")
        .bindText(1, actorKey)
        .bindText(2, requestId)
        .bindText(3, std::string(64, 'a'))
        .bindText(4, R"({"sequence":")" + sequence + "\"}")
        .bindText(5, operationId)
        .run();
    db.prepare("UPDATE main_metadata SET last_sequence=? WHERE id=1").bindText(1, sequence).run();
}

}  // namespace tovera::bench
