#pragma once

#include <string_view>
#include <vector>

#include "main_runtime/storage/schema_versions.h"

namespace tovera {

class SqliteConnection;

// The Main database's schema, versioned by PRAGMA user_version.
class StorageDatabase {
public:
    static constexpr int schemaVersion = mainSchemaVersion;

    // Runs on every raw open, after the cipher setup and outside any
    // transaction: creates a new file or upgrades an older one in one
    // transaction, then switches foreign keys on. A file of an unknown
    // version fails with "Unsupported local storage migration" unchanged.
    static void migrate(SqliteConnection& connection);

    // What a new file (user_version 0) runs.
    static std::vector<std::string_view> createStatements();
    // What a file at `from` runs to reach `to`.
    static std::vector<std::string_view> upgradeStatements(int from, int to);
};

}  // namespace tovera
