#include "main_runtime/storage/storage_database.h"

#include <string>

#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

int userVersion(SqliteConnection& connection) {
    auto statement = connection.prepare("PRAGMA user_version");
    statement.step();
    return static_cast<int>(statement.int64(0));
}

void appendVersion(std::vector<std::string_view>& statements, int version) {
    const auto added = mainSchemaStatements(version);
    statements.insert(statements.end(), added.begin(), added.end());
}

// Runs the statements and the new version in one transaction; on any failure
// nothing of it stays and the stored version is unchanged.
void runInTransaction(SqliteConnection& connection, const std::vector<std::string_view>& statements,
                      int version) {
    connection.exec("BEGIN IMMEDIATE");
    try {
        for (const std::string_view statement : statements) connection.exec(statement);
        connection.exec("PRAGMA user_version = " + std::to_string(version));
        connection.exec("COMMIT");
    } catch (...) {
        if (connection.inTransaction()) {
            try {
                connection.exec("ROLLBACK");
            } catch (...) {
                // The statement's own failure is the one to report.
            }
        }
        throw;
    }
}

}  // namespace

std::vector<std::string_view> StorageDatabase::createStatements() {
    std::vector<std::string_view> statements;
    for (int version = 1; version <= schemaVersion; ++version) appendVersion(statements, version);
    return statements;
}

std::vector<std::string_view> StorageDatabase::upgradeStatements(int from, int to) {
    if (from < 1 || to > schemaVersion || from >= to) {
        throw UnsupportedError("Unsupported local storage migration");
    }
    std::vector<std::string_view> statements;
    for (int version = from + 1; version <= to; ++version) appendVersion(statements, version);
    if (from >= 9 && from <= 11 && to >= 12) statements.push_back(legacyCountEditOutcomesStatement);
    return statements;
}

void StorageDatabase::migrate(SqliteConnection& connection) {
    const int stored = userVersion(connection);
    if (stored != schemaVersion) {
        runInTransaction(connection,
                         stored == 0 ? createStatements() : upgradeStatements(stored, schemaVersion),
                         schemaVersion);
    }
    // A no-op inside a transaction, so it runs after the commit.
    connection.exec("PRAGMA foreign_keys = ON");
}

}  // namespace tovera
