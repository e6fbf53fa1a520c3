/*
 * Gives storage tests short queries and a migrated database file. The fixture's methods pass its
 * own db_ to the free functions, which also work on any other connection.
 */
#include "main_runtime/migrated_database.h"

#include <vector>

#include "main_runtime/storage/storage_database.h"

namespace tovera::test {

std::optional<std::string> scalarOf(SqliteConnection& db, std::string_view sql) {
    auto statement = db.prepare(sql);
    if (!statement.step()) return std::nullopt;
    return statement.optionalText(0);
}

std::int64_t countOf(SqliteConnection& db, std::string_view sql) {
    auto statement = db.prepare(sql);
    // The result of step() is not looked at, so the query must yield a row, as count(*) does.
    statement.step();
    return statement.int64(0);
}

void dropCounterChoices(SqliteConnection& db) {
    // Names are gathered first, because each DROP changes the sqlite_master that the query reads.
    std::vector<std::string> triggers;
    auto statement = db.prepare("SELECT name FROM sqlite_master WHERE type='trigger' AND name GLOB 'counter_choice_*'");
    while (statement.step()) triggers.push_back(statement.text(0));
    for (const std::string& trigger : triggers) db.exec("DROP TRIGGER " + trigger);
    db.exec("DROP TABLE local_counter_choices; DROP TABLE local_counter_choice_state");
}

void MigratedDatabaseTest::SetUp() {
    TempFolderTest::SetUp();
    // Replaces the in-memory connection from the member's initialiser.
    db_ = SqliteConnection::open(path("main.sqlite").toStdString());
    StorageDatabase::migrate(db_);
}

std::optional<std::string> MigratedDatabaseTest::scalar(std::string_view sql) { return scalarOf(db_, sql); }

std::int64_t MigratedDatabaseTest::count(std::string_view sql) { return countOf(db_, sql); }

}  // namespace tovera::test
