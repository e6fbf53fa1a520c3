#pragma once

#include <QCoro/QCoroTask>

#include <map>
#include <optional>
#include <string>

#include "protocol/core/json.h"

namespace tovera {

class MainStorage;
class MainStoreScope;
class SqliteConnection;

// The branch's main-display document ("MAIN_BRANCH_DISPLAY" under the branch
// id), or nothing when none is stored or its text is not a JSON object.
QCoro::Task<std::optional<Json>> readMainDisplay(MainStorage& storage);
std::optional<Json> readMainDisplay(SqliteConnection& db, const MainStoreScope& scope);

// The storage place name of each pharmacy product of the document.
std::map<std::string, std::string> storagePlacesOf(const std::optional<Json>& display);

}  // namespace tovera
