#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "main_runtime/storage/sqlite_connection.h"
#include "support/temp_folder.h"

namespace tovera::test {

// The first column of the first row, or nothing for no row or NULL.
std::optional<std::string> scalarOf(SqliteConnection& db, std::string_view sql);
// The first column of the first row as a whole number.
std::int64_t countOf(SqliteConnection& db, std::string_view sql);
// Takes away the kept counter choices and their write count, as a file of
// an earlier release lacks them, so that an upgrade adds them again.
void dropCounterChoices(SqliteConnection& db);

// A plain database file in a fresh folder, brought to the current schema.
class MigratedDatabaseTest : public TempFolderTest {
protected:
    void SetUp() override;

    // The first column of the first row, or nothing for no row or NULL.
    std::optional<std::string> scalar(std::string_view sql);
    std::int64_t count(std::string_view sql);

    SqliteConnection db_ = SqliteConnection::open(":memory:");
};

}  // namespace tovera::test
