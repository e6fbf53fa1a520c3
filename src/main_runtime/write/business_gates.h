#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovera {

class SqliteConnection;

// One row of local_business_gates: a named activity and the one owner holding it.
struct BusinessGate {
    std::string name;
    std::string owner;
};

std::vector<BusinessGate> businessGates(SqliteConnection& db);
std::optional<std::string> gateOwner(SqliteConnection& db, std::string_view name);
// Takes the gate for `owner`, replacing whoever held it.
void holdGate(SqliteConnection& db, std::string_view name, std::string_view owner);
// Drops the gate only while `owner` holds it.
void releaseGate(SqliteConnection& db, std::string_view name, std::string_view owner);

}  // namespace tovera
