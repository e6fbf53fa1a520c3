#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/medical/medical_knowledge.h"

// How one downloaded part is written into its staging tables and exchanged
// with the live ones. Each function is one short step of a turn.
namespace tovera {

class SqliteConnection;

// At most this many parameters in one insert statement.
inline constexpr std::size_t kMaxMedicalParameters = 900;

struct MedicalTable {
    std::string name;
    std::vector<std::string> columns;
};

// One insert into a staging table, with its values in order (text, integer or null).
struct StagedInsert {
    std::string sql;
    std::vector<Json> values;
};

struct StagedPart {
    std::string part;
    std::string version;
    std::vector<MedicalTable> tables;
    // Rows per table, in the order of the tables.
    std::vector<std::int64_t> counts;
    std::vector<StagedInsert> inserts;
    // Rows deleted per clearing turn.
    std::int64_t clearingBatch = 0;

    std::int64_t rowCount() const;
};

// The part's tables in their order; none for a name outside the seven.
const std::vector<MedicalTable>& medicalTablesOf(const std::string& part);

StagedPart stagePart(const MedicalPartRows& rows);

// Rows deleted per clearing turn of these tables.
std::int64_t clearingBatchOf(const std::vector<MedicalTable>& tables);

// Deletes one batch of the staging twin's rows; the rows deleted.
std::int64_t clearStagingBatch(SqliteConnection& db, const std::string& table, std::int64_t batch);
void runStagedInsert(SqliteConnection& db, const StagedInsert& insert);
// Checks the staged counts, exchanges staging and live tables and records the
// part; "Staged medical data is incomplete" when a count differs.
void swapStagedPart(SqliteConnection& db, const StagedPart& part, const std::string& downloadedAt);

}  // namespace tovera
