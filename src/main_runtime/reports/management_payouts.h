#pragma once

#include <QCoro/QCoroTask>

#include <vector>

#include "protocol/core/json.h"

namespace tovera {

class MainStorage;

// The installed checkpoint's "pos.management_payouts" rows, by the text of
// their submitted_at; one row that is not an object fails the whole read.
QCoro::Task<std::vector<Json>> fullSyncPayouts(MainStorage& storage);

// The checkpoint's payouts with those stored from the last cloud answer, one
// per id compared ignoring case: a stored row replaces a checkpoint row in place.
std::vector<Json> knownPayouts(const std::vector<Json>& stored, const std::vector<Json>& fullSync);

}  // namespace tovera
