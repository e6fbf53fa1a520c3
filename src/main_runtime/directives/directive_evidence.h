#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "main_runtime/sync/installed_checkpoint.h"
#include "protocol/core/json.h"

// The local documents and rows a directive's evidence lives in.
namespace tovera {

class SqliteConnection;

inline constexpr std::string_view kBoundaryIntentKind = "MAIN_DIRECTIVE_BOUNDARY_INTENT";
inline constexpr std::string_view kSequenceSlotKind = "MAIN_DIRECTIVE_SEQUENCE_SLOT";
inline constexpr std::string_view kBoundaryAcceptedKind = "MAIN_DIRECTIVE_BOUNDARY_ACCEPTED";
inline constexpr std::string_view kDrainIntentKind = "MAIN_RECALL_DRAIN_AUTHORIZATION_INTENT";
inline constexpr std::string_view kDrainAcceptedKind = "MAIN_RECALL_DRAIN_AUTHORIZATION_ACCEPTED";
inline constexpr std::string_view kInitialBaselineKind = "MAIN_DIRECTIVE_INITIAL_BASELINE";
inline constexpr std::string_view kEffectIdsKind = "MAIN_DIRECTIVE_EFFECT_IDS";
inline constexpr std::string_view kAckResultKind = "MAIN_DIRECTIVE_ACK_RESULT";
inline constexpr std::string_view kPostAckCheckpointKind = "MAIN_DIRECTIVE_POST_ACK_CHECKPOINT";

// The local application document's kind for a directive kind.
std::string localApplicationKind(std::string_view directiveKind);

// The Main's metadata row.
struct MainMetadataRow {
    std::optional<std::string> checkpointId;
    std::int64_t incorporated = 0;
    std::optional<std::int64_t> last;
};
MainMetadataRow mainMetadata(SqliteConnection& db);

// The directive's boundary intent, which must exist.
Json boundaryIntent(SqliteConnection& db, const std::string& directiveId);

// The directive's retained {line_id, movement_id} texts by effect key, in one statement.
std::map<std::string, std::string> retainedEffectIds(SqliteConnection& db, const std::string& directiveId);
// One retained {line_id, movement_id} text as its object.
Json retainedEffectIdentity(std::string_view text);


}  // namespace tovera
