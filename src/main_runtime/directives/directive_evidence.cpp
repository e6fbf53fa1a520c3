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

std::map<std::string, std::string> retainedEffectIds(SqliteConnection& db, const std::string& directiveId) {
    // Every id "<directive>/<key>" sorts after "<directive>/" and before "<directive>0".
    auto rows = db.prepare("SELECT id,raw_json FROM local_documents WHERE kind=? AND id>? AND id<?");
    rows.bindText(1, kEffectIdsKind).bindText(2, directiveId + "/").bindText(3, directiveId + "0");
    std::map<std::string, std::string> retained;
    while (rows.step()) retained.emplace(rows.text(0).substr(directiveId.size() + 1), rows.text(1));
    return retained;
}

}  // namespace tovera
