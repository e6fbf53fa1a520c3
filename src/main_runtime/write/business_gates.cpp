/*
 * Reads and writes the rows of local_business_gates on the caller's connection, so a change of
 * gate belongs to whatever transaction the caller has open.
 */
#include "main_runtime/write/business_gates.h"

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

std::vector<BusinessGate> businessGates(SqliteConnection& db) {
    auto rows = db.prepare("SELECT name,owner FROM local_business_gates");
    std::vector<BusinessGate> gates;
    while (rows.step()) gates.push_back({rows.text(0), rows.text(1)});
    return gates;
}

std::optional<std::string> gateOwner(SqliteConnection& db, std::string_view name) {
    auto row = db.prepare("SELECT owner FROM local_business_gates WHERE name=?");
    row.bindText(1, name);
    if (!row.step()) return std::nullopt;
    return row.text(0);
}

// The upsert makes a repeat by the same owner harmless but also displaces another owner, so
// FullSyncStore checks gateOwner first.
void holdGate(SqliteConnection& db, std::string_view name, std::string_view owner) {
    db.prepare(
          "INSERT INTO local_business_gates(name,owner) VALUES(?,?) "
          "ON CONFLICT(name) DO UPDATE SET owner=excluded.owner")
        .bindText(1, name)
        .bindText(2, owner)
        .run();
}

// A free gate or another owner matches no row, and that is no error.
void releaseGate(SqliteConnection& db, std::string_view name, std::string_view owner) {
    db.prepare("DELETE FROM local_business_gates WHERE name=? AND owner=?").bindText(1, name).bindText(2, owner).run();
}

}  // namespace tovera
