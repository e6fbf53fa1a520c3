#include "main_runtime/migrated_database.h"

#include "main_runtime/storage/storage_database.h"

namespace tovera::test {

void MigratedDatabaseTest::SetUp() {
    TempFolderTest::SetUp();
    db_ = SqliteConnection::open(path("main.sqlite").toStdString());
    StorageDatabase::migrate(db_);
}

std::optional<std::string> MigratedDatabaseTest::scalar(std::string_view sql) {
    auto statement = db_.prepare(sql);
    if (!statement.step()) return std::nullopt;
    return statement.optionalText(0);
}

std::int64_t MigratedDatabaseTest::count(std::string_view sql) {
    auto statement = db_.prepare(sql);
    statement.step();
    return statement.int64(0);
}

}  // namespace tovera::test
