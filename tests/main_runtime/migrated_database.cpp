#include "main_runtime/migrated_database.h"

#include "main_runtime/storage/storage_database.h"

namespace tovera::test {

std::optional<std::string> scalarOf(SqliteConnection& db, std::string_view sql) {
    auto statement = db.prepare(sql);
    if (!statement.step()) return std::nullopt;
    return statement.optionalText(0);
}

std::int64_t countOf(SqliteConnection& db, std::string_view sql) {
    auto statement = db.prepare(sql);
    statement.step();
    return statement.int64(0);
}

void MigratedDatabaseTest::SetUp() {
    TempFolderTest::SetUp();
    db_ = SqliteConnection::open(path("main.sqlite").toStdString());
    StorageDatabase::migrate(db_);
}

std::optional<std::string> MigratedDatabaseTest::scalar(std::string_view sql) { return scalarOf(db_, sql); }

std::int64_t MigratedDatabaseTest::count(std::string_view sql) { return countOf(db_, sql); }

}  // namespace tovera::test
