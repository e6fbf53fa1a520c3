#include "main_runtime/catalogue/current_rows.h"

#include <algorithm>

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {
namespace {

constexpr std::string_view kBatches = "catalog.manufacturing_batches";

std::string placeholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ",?";
    return text;
}

void readInto(SqliteStatement& statement, std::vector<ReplicaRow>& rows) {
    while (statement.step()) rows.push_back({statement.text(0), statement.text(1), statement.text(2)});
}

// The installed checkpoint's rows; `clause` narrows them and `binds` fills its "?" in order.
void readCheckpointRows(SqliteConnection& db, const std::string& clause, const std::vector<std::string>& binds,
                        std::vector<ReplicaRow>& rows) {
    auto statement = db.prepare(
        "SELECT kind,record_key,raw_json FROM local_replica_rows WHERE "
        "local_replica_rows.checkpoint_id=(SELECT checkpoint_id FROM main_metadata WHERE id=1)" +
        clause);
    int index = 1;
    for (const std::string& bind : binds) statement.bindText(index++, bind);
    readInto(statement, rows);
}

// The read cache of one connection.
struct CatalogueReadCache {
    std::int64_t version = 0;
    std::optional<std::string> heldCursor;
    std::int64_t heldVersion = 0;
    std::shared_ptr<const std::vector<ReplicaRow>> held;
};

}  // namespace

std::shared_ptr<const std::vector<ReplicaRow>> heldCatalogue(SqliteConnection& db) {
    CatalogueReadCache& cache = db.attached<CatalogueReadCache>();
    auto state = db.prepare("SELECT cursor FROM local_catalogue_state WHERE id=1");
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

std::vector<ReplicaRow> currentRowsWhere(SqliteConnection& db, std::string_view kind, std::string_view member,
                                         const std::vector<std::string>& values) {
    if (isCatalogueKind(kind)) throw ArgumentError("Catalogue kinds are read whole");
    std::vector<ReplicaRow> rows;
    if (values.empty()) return rows;
    std::vector<std::string> binds{std::string(kind), "$." + std::string(member)};
    binds.insert(binds.end(), values.begin(), values.end());
    readCheckpointRows(db, " AND kind=? AND json_extract(raw_json,?) IN (" + placeholders(values.size()) + ")", binds,
                       rows);
    return rows;
}

void raiseCatalogueVersion(SqliteConnection& db) { ++db.attached<CatalogueReadCache>().version; }

bool isCatalogueKind(std::string_view kind) {
    return std::find(kCatalogueKinds.begin(), kCatalogueKinds.end(), kind) != kCatalogueKinds.end();
}

bool separateCatalogueInstalled(SqliteConnection& db) {
    auto statement = db.prepare(
        "SELECT json_extract(s.raw_manifest,'$.catalogue') AS mode FROM main_metadata m "
        "JOIN local_checkpoint_stage s ON s.id=m.checkpoint_id WHERE m.id=1");
    if (!statement.step()) return false;
    return statement.optionalText(0) == std::optional<std::string>("separate");
}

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
            if (!isCatalogueKind(kind) || kind == kBatches) checkpointKinds.push_back(kind);
            if (isCatalogueKind(kind)) catalogueKinds.push_back(kind);
        }
    }
    const std::string batchesOfTheCatalogue =
        std::string(" AND NOT (kind='") + std::string(kBatches) +
        "' AND EXISTS (SELECT 1 FROM local_catalogue_rows c WHERE c.kind=local_replica_rows.kind "
        "AND c.record_key=local_replica_rows.record_key))";
    if (!kinds) {
        std::vector<std::string> excluded;
        for (std::string_view kind : kCatalogueKinds) {
            if (kind != kBatches) excluded.emplace_back(kind);
        }
        readCheckpointRows(db, " AND kind NOT IN (" + placeholders(excluded.size()) + ")" + batchesOfTheCatalogue,
                           excluded, rows);
    } else if (!checkpointKinds.empty()) {
        readCheckpointRows(db, " AND kind IN (" + placeholders(checkpointKinds.size()) + ")" + batchesOfTheCatalogue,
                           checkpointKinds, rows);
    }

    if (kinds && catalogueKinds.empty()) return rows;
    const std::shared_ptr<const std::vector<ReplicaRow>> catalogue = heldCatalogue(db);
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

}  // namespace tovera
