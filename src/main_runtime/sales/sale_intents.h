#pragma once

#include <QCoro/QCoroTask>

#include <string>

#include "protocol/core/json.h"
#include "protocol/core/new_id.h"

namespace tovera {

class MainStorage;

// The operation id of an actor's request, fixed in its own write job before the
// command's: the first attempt records it with the request's type and identity,
// a retry of the same request gets it back, so a command whose answer was lost
// is answered from its stored result. Another type or identity under the same
// request id is a RequestIntentConflict.
QCoro::Task<std::string> preparedOperationId(MainStorage& storage, IdMaker newId, std::string actor,
                                             std::string requestId, std::string operationType, Json identity);

}  // namespace tovera
