/*
 * Reads the rows in force by laying a separately delivered catalogue over the installed
 * checkpoint. In separate mode catalogue kinds come from local_catalogue_rows, while manufacturing
 * batches are merged from both tables and the catalogue wins on equal keys. storedRowsOf queries
 * the tables for one kind, currentRows takes the catalogue part from a copy cached on the
 * connection, and forEachCurrentRowPage walks everything in pages without that cache. A change of
 * cursor or a call to raiseCatalogueVersion makes the cached copy stale.
 */
#include "main_runtime/catalogue/current_rows.h"

#include <algorithm>

#include "main_runtime/storage/paged_rows.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

constexpr std::string_view kBatches = "catalog.manufacturing_batches";

// A count of 3 gives "?,?,?". Callers with a list of variable length handle the empty case before
// they build an IN clause.
std::string placeholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ",?";
    return text;
}

// Without a main_metadata row the subquery is NULL, the comparison is not true, and no rows are
// selected.
constexpr std::string_view kInstalledCheckpointRows =
    "local_replica_rows.checkpoint_id=(SELECT checkpoint_id FROM main_metadata WHERE id=1)";

// Appends to what is already there, which lets callers put checkpoint and catalogue rows into one
// vector. The statement must select kind, record_key and raw_json in that order.
void readInto(SqliteStatement& statement, std::vector<ReplicaRow>& rows) {
    while (statement.step()) rows.push_back({statement.text(0), statement.text(1), statement.text(2)});
}

// The installed checkpoint's rows; `clause` narrows them and `binds` fills its "?" in order.
void readCheckpointRows(SqliteConnection& db, const std::string& clause, const std::vector<std::string>& binds,
                        std::vector<ReplicaRow>& rows) {
    auto statement = db.prepare("SELECT kind,record_key,raw_json FROM local_replica_rows WHERE " +
                                std::string(kInstalledCheckpointRows) + clause);
    // SQLite numbers its parameters from 1.
    int index = 1;
    for (const std::string& bind : binds) statement.bindText(index++, bind);
    readInto(statement, rows);
}

// The read cache of one connection.
struct CatalogueReadCache {
    // The held copy is valid while heldVersion equals this counter and heldCursor equals the
    // stored cursor.
    std::int64_t version = 0;
    std::optional<std::string> heldCursor;
    std::int64_t heldVersion = 0;
    // Shared and constant, so a caller keeps its snapshot after the cache moves on to a newer one.
    std::shared_ptr<const std::vector<ReplicaRow>> held;
};

// Batches the separate catalogue holds are taken from it, not from the checkpoint.
std::string catalogueBatchesClause() {
    // Names local_replica_rows directly, so the outer query must not alias that table. It adds no
    // "?" and leaves the bind order alone. With batches b1 and b2 in the checkpoint and b2 and b3
    // in the catalogue, the checkpoint gives b1 and the catalogue gives b2 and b3.
    return std::string(" AND NOT (kind='") + std::string(kBatches) +
           "' AND EXISTS (SELECT 1 FROM local_catalogue_rows c WHERE c.kind=local_replica_rows.kind "
           "AND c.record_key=local_replica_rows.record_key))";
}

// The catalogue kinds a separate catalogue serves in place of the checkpoint.
std::vector<std::string> kindsLeftToTheCatalogue() {
    std::vector<std::string> excluded;
    for (std::string_view kind : kCatalogueKinds) {
        // Batches stay out of this list because the checkpoint may hold some that the catalogue
        // lacks.
        if (kind != kBatches) excluded.emplace_back(kind);
    }
    return excluded;
}

// The rows passed to visit are destroyed after each call, so a visitor must copy what it wants to
// keep.
void visitPages(SqliteConnection& db, const PagedSelect& select, std::size_t pageRows,
                const std::function<void(const std::vector<ReplicaRow>&)>& visit) {
    forEachPage(db, select, pageRows, [&](const std::vector<StoredRow>& page) {
        std::vector<ReplicaRow> rows;
        for (const StoredRow& row : page) rows.push_back({row.cells[0].text, row.cells[1].text, row.cells[2].text});
        visit(rows);
    });
}

// The member's expression as the schema indexes it; the id's is compared lowered.
std::string_view memberExpression(RowMember member) {
    // SQLite uses an expression index when the query's expression matches the indexed one.
    // Rewording one of these without changing the schema would keep the results but lose the
    // index.
    switch (member) {
        case RowMember::id: return "lower(json_extract(raw_json,'$.id'))";
        case RowMember::stockId: return "json_extract(raw_json,'$.branch_batch_stock_id')";
        case RowMember::productId: return "json_extract(raw_json,'$.product_id')";
        case RowMember::pharmacyProductId: return "json_extract(raw_json,'$.pharmacy_product_id')";
        // Indexed for the replica rows only: the stocks that carry it are never catalogue rows.
        case RowMember::batchId: return "json_extract(raw_json,'$.manufacturing_batch_id')";
    }
    throw ArgumentError("Unknown row member");
}

struct RowMatch {
    RowMember member;
    // Borrowed: the list must outlive the query, as the reference parameter of storedRowsOf does.
    const std::vector<std::string>* values;
};

// " AND" terms for rows matching.
std::string matchClause(const std::optional<RowMatch>& match, std::vector<std::string>& binds) {
    // Appends the values in the order of their "?", so binds must already hold those that come
    // earlier in the statement, here the kind.
    if (!match) return "";
    std::string clause = " AND " + std::string(memberExpression(match->member)) + " IN (" +
                         placeholders(match->values->size()) + ")";
    for (const std::string& value : *match->values) {
        // Lowered to agree with the lower() in the id's expression, which by default folds ASCII
        // letters alone.
        binds.push_back(match->member == RowMember::id ? lowerAscii(value) : value);
    }
    // lower() turns a numeric id into text, so without this test a JSON id of 7 would match the
    // value "7".
    if (match->member == RowMember::id) clause += " AND json_type(raw_json,'$.id')='text'";
    return clause;
}

std::vector<ReplicaRow> storedRowsMatching(SqliteConnection& db, bool separate, std::string_view kind,
                                           const std::optional<RowMatch>& match) {
    std::vector<ReplicaRow> rows;
    // An empty list matches nothing, whereas an absent match reads the whole kind.
    if (match && match->values->empty()) return rows;
    const bool fromCatalogue = separate && isCatalogueKind(kind);
    // A member's match is found through its index, the whole kind through the key.
    const std::string keyed = match ? "+" : "";
    // Batches in separate mode pass through both blocks. Each block sorts by record_key, but the
    // combined result is not sorted as a whole.
    if (!fromCatalogue || kind == kBatches) {
        std::vector<std::string> binds{std::string(kind)};
        // A unary "+" leaves a value unchanged but stops SQLite from using an index for that term,
        // which leaves the member's own index to find the rows.
        std::string sql = "SELECT kind,record_key,raw_json FROM local_replica_rows WHERE " + keyed +
                          "local_replica_rows.checkpoint_id=(SELECT checkpoint_id FROM main_metadata WHERE id=1) "
                          "AND " + keyed + "kind=?" + matchClause(match, binds);
        if (fromCatalogue) sql += catalogueBatchesClause();
        auto statement = db.prepare(sql + " ORDER BY record_key");
        int index = 1;
        for (const std::string& bind : binds) statement.bindText(index++, bind);
        readInto(statement, rows);
    }
    if (fromCatalogue) {
        std::vector<std::string> binds{std::string(kind)};
        const std::string clause = matchClause(match, binds);
        auto statement = db.prepare("SELECT kind,record_key,raw_json FROM local_catalogue_rows WHERE " + keyed +
                                    "kind=?" + clause + " ORDER BY record_key");
        int index = 1;
        for (const std::string& bind : binds) statement.bindText(index++, bind);
        readInto(statement, rows);
    }
    return rows;
}

}  // namespace

// The mode is the caller's to supply and is not looked up here; passing false reads the checkpoint
// alone, even for catalogue kinds.
std::vector<ReplicaRow> storedRowsOf(SqliteConnection& db, bool separateCatalogue, std::string_view kind) {
    return storedRowsMatching(db, separateCatalogue, kind, std::nullopt);
}

std::vector<ReplicaRow> storedRowsOf(SqliteConnection& db, bool separateCatalogue, std::string_view kind,
                                     RowMember member, const std::vector<std::string>& values) {
    return storedRowsMatching(db, separateCatalogue, kind, RowMatch{member, &values});
}

// Reads the cursor on each call and reloads the whole catalogue if either the cursor or the
// version has moved. The version covers changes that leave the cursor as it was.
std::shared_ptr<const std::vector<ReplicaRow>> heldCatalogue(SqliteConnection& db) {
    CatalogueReadCache& cache = db.attached<CatalogueReadCache>();
    auto state = db.prepare("SELECT cursor FROM local_catalogue_state WHERE id=1");
    // A missing state row and a NULL cursor both become no value, and two such absent cursors
    // count as equal.
    const std::optional<std::string> cursor = state.step() ? state.optionalText(0) : std::nullopt;
    if (cache.held && cache.heldVersion == cache.version && cache.heldCursor == cursor) return cache.held;

    auto statement = db.prepare("SELECT kind,record_key,raw_json FROM local_catalogue_rows WHERE kind IN (" +
                                placeholders(kCatalogueKinds.size()) + ")");
    int index = 1;
    for (std::string_view kind : kCatalogueKinds) statement.bindText(index++, kind);
    std::vector<ReplicaRow> rows;
    readInto(statement, rows);
    cache.held = std::make_shared<const std::vector<ReplicaRow>>(std::move(rows));
    cache.heldCursor = cursor;
    cache.heldVersion = cache.version;
    return cache.held;
}

// The counter belongs to this connection's cache, so copies held through another connection are
// not made stale by it.
void raiseCatalogueVersion(SqliteConnection& db) { ++db.attached<CatalogueReadCache>().version; }

std::int64_t catalogueVersion(SqliteConnection& db) { return db.attached<CatalogueReadCache>().version; }

bool isCatalogueKind(std::string_view kind) {
    return std::find(kCatalogueKinds.begin(), kCatalogueKinds.end(), kind) != kCatalogueKinds.end();
}

bool separateCatalogueInstalled(SqliteConnection& db) {
    auto statement = db.prepare(
        "SELECT json_extract(s.raw_manifest,'$.catalogue') AS mode FROM main_metadata m "
        "JOIN local_checkpoint_stage s ON s.id=m.checkpoint_id WHERE m.id=1");
    // No installed checkpoint stage means not separate. The same holds when the manifest lacks the
    // catalogue member, because json_extract then gives NULL.
    if (!statement.step()) return false;
    return statement.optionalText(0) == std::optional<std::string>("separate");
}

// Absent kinds ask for everything, an empty list for nothing. The rows come back in no promised
// order.
std::vector<ReplicaRow> currentRows(SqliteConnection& db, const std::optional<std::vector<std::string>>& kinds) {
    std::vector<ReplicaRow> rows;
    if (kinds && kinds->empty()) return rows;
    if (!separateCatalogueInstalled(db)) {
        readCheckpointRows(db, kinds ? " AND kind IN (" + placeholders(kinds->size()) + ")" : std::string(),
                           kinds.value_or(std::vector<std::string>{}), rows);
        return rows;
    }

    std::vector<std::string> checkpointKinds;
    std::vector<std::string> catalogueKinds;
    if (kinds) {
        for (const std::string& kind : *kinds) {
            // Batches go into both lists. Asking for batches and one kind outside the catalogue
            // queries the checkpoint for both and the catalogue for batches.
            if (!isCatalogueKind(kind) || kind == kBatches) checkpointKinds.push_back(kind);
            if (isCatalogueKind(kind)) catalogueKinds.push_back(kind);
        }
    }
    const std::string batchesOfTheCatalogue = catalogueBatchesClause();
    if (!kinds) {
        const std::vector<std::string> excluded = kindsLeftToTheCatalogue();
        readCheckpointRows(db, " AND kind NOT IN (" + placeholders(excluded.size()) + ")" + batchesOfTheCatalogue,
                           excluded, rows);
    } else if (!checkpointKinds.empty()) {
        readCheckpointRows(db, " AND kind IN (" + placeholders(checkpointKinds.size()) + ")" + batchesOfTheCatalogue,
                           checkpointKinds, rows);
    }

    // Returning here avoids loading the catalogue when none of its kinds was requested.
    if (kinds && catalogueKinds.empty()) return rows;
    const std::shared_ptr<const std::vector<ReplicaRow>> catalogue = heldCatalogue(db);
    // When all catalogue kinds are wanted, the search for each row's kind can be skipped.
    const bool allKinds = !kinds || std::all_of(kCatalogueKinds.begin(), kCatalogueKinds.end(), [&](std::string_view k) {
                              return std::find(catalogueKinds.begin(), catalogueKinds.end(), k) != catalogueKinds.end();
                          });
    for (const ReplicaRow& row : *catalogue) {
        if (allKinds || std::find(catalogueKinds.begin(), catalogueKinds.end(), row.kind) != catalogueKinds.end()) {
            rows.push_back(row);
        }
    }
    return rows;
}

// Visits the checkpoint's pages first and then the catalogue's, so batches can turn up in both
// halves, though never twice under the same key in separate mode.
void forEachCurrentRowPage(SqliteConnection& db, std::size_t pageRows,
                           const std::function<void(const std::vector<ReplicaRow>&)>& visit) {
    PagedSelect checkpoint{"kind,record_key,raw_json", "local_replica_rows", std::string(kInstalledCheckpointRows),
                           {"kind", "record_key"}};
    if (!separateCatalogueInstalled(db)) {
        visitPages(db, checkpoint, pageRows, visit);
        return;
    }
    // Set before the clause is extended, because the number of placeholders is taken from the size
    // of binds.
    checkpoint.binds = kindsLeftToTheCatalogue();
    checkpoint.where += " AND kind NOT IN (" + placeholders(checkpoint.binds.size()) + ")" + catalogueBatchesClause();
    visitPages(db, checkpoint, pageRows, visit);
    PagedSelect catalogue{"kind,record_key,raw_json", "local_catalogue_rows",
                          "kind IN (" + placeholders(kCatalogueKinds.size()) + ")", {"kind", "record_key"}};
    for (std::string_view kind : kCatalogueKinds) catalogue.binds.emplace_back(kind);
    visitPages(db, catalogue, pageRows, visit);
}

}  // namespace tovera
