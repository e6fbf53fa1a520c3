#pragma once

#include <memory>
#include <string_view>

#include "protocol/sync/operation_envelope.h"

namespace tovera {

class SqliteConnection;

// The outbox envelope of the operation with exactly this id, or none. The
// outbox never rewrites an envelope, so the last one restored on a connection
// is kept while its row stands at the same sequence: the many echoes of one
// operation restore it once.
std::shared_ptr<const OperationEnvelope> outboxEnvelope(SqliteConnection& db, std::string_view operationId);

}  // namespace tovera
