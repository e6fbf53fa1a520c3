#include "main_runtime/directives/directive_evidence.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/flat_rows.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"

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
    // The key's index gives the rows in id order, so each key is put after the one before it.
    while (rows.step()) {
        retained.emplace_hint(retained.end(), rows.text(0).substr(directiveId.size() + 1), rows.text(1));
    }
    return retained;
}

Json retainedEffectIdentity(std::string_view text) {
    // The text as the effect ids were written, two canonical UUIDs that need no escape, is read by
    // its shape: the general reader's scan costs several times more over a thousand effects.
    static constexpr std::string_view lineKey = R"({"line_id":")";
    static constexpr std::string_view movementKey = R"(","movement_id":")";
    static constexpr std::size_t uuidLength = 36;
    const std::size_t movementAt = lineKey.size() + uuidLength;
    const std::size_t endAt = movementAt + movementKey.size() + uuidLength;
    const bool shaped = text.size() == endAt + 2 && text.starts_with(lineKey) &&
                        text.substr(movementAt, movementKey.size()) == movementKey && text.ends_with("\"}") &&
                        isLowerUuidText(text.substr(lineKey.size(), uuidLength)) &&
                        isLowerUuidText(text.substr(endAt - uuidLength, uuidLength));
    if (!shaped) return decodedRow(text);
    Json identity = Json::object();
    Json::object_t& members = identity.get_ref<Json::object_t&>();
    members.reserve(2);
    members.emplace_back("line_id", std::string(text.substr(lineKey.size(), uuidLength)));
    members.emplace_back("movement_id", std::string(text.substr(endAt - uuidLength, uuidLength)));
    return identity;
}

}  // namespace tovera
