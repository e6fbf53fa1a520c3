#include "main_runtime/directives/directive_evidence.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"

namespace tovera {

std::string localApplicationKind(std::string_view directiveKind) {
    if (directiveKind == "RECALL") return "MAIN_RECALL_LOCAL_APPLICATION";
    if (directiveKind == "SUPPLIER_RETURN") return "MAIN_SUPPLIER_RETURN_LOCAL_APPLICATION";
    return "MAIN_EXPIRY_LOCAL_APPLICATION";
}

MainMetadataRow mainMetadata(SqliteConnection& db) {
    auto row = db.prepare("SELECT checkpoint_id,incorporated_sequence,last_sequence FROM main_metadata WHERE id=1");
    if (!row.step()) throw StateError("Main metadata row required");
    MainMetadataRow metadata;
    if (!row.isNull(0)) metadata.checkpointId = row.text(0);
    metadata.incorporated = ProtocolInt64::parse(row.text(1)).value();
    if (!row.isNull(2)) metadata.last = ProtocolInt64::parse(row.text(2)).value();
    return metadata;
}

Json boundaryIntent(SqliteConnection& db, const std::string& directiveId) {
    const std::optional<std::string> text = LocalDocuments(db).one(kBoundaryIntentKind, directiveId);
    if (!text) throw StateError("Original directive boundary intent required");
    return syncObject(*text);
}

std::optional<InstalledCheckpoint> installedCheckpointOf(SqliteConnection& db, const std::string& checkpointId) {
    auto row = db.prepare(
        "SELECT s.raw_manifest,i.installed_at FROM local_checkpoint_installations i "
        "JOIN local_checkpoint_stage s ON s.id=i.checkpoint_id WHERE i.checkpoint_id=?");
    row.bindText(1, checkpointId);
    if (!row.step()) return std::nullopt;
    return InstalledCheckpoint{CheckpointManifest::decode(row.text(0)), ProtocolInstant::parseResponse(row.text(1))};
}

}  // namespace tovera
