#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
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

// Each part's rows are kept in one of two tables, the plain name or its
// `_next` twin. `local_medical_live_slots` names the one readers read (a part
// without a row reads the plain ones); a download fills the other, and its
// swap flips the slot in one row, so no table is ever renamed.
class MedicalSlots {
public:
    static MedicalSlots read(SqliteConnection& db);

    // The table readers read for `table`, a plain name of a part's tables.
    std::string live(std::string_view table) const;
    // The table a download fills for it.
    std::string staging(std::string_view table) const;
    // 1 when the part's `_next` tables are live.
    int slotOf(const std::string& part) const;

private:
    std::map<std::string, int, std::less<>> slots_;
};

// One insert into a staging table, with its values in order (text, integer or null).
struct StagedInsert {
    // The plain name of the table it fills.
    std::string table;
    // What follows the staging table's name.
    std::string columnsAndValues;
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

// Deletes one batch of the rows in the table staging `table`; the rows deleted.
std::int64_t clearStagingBatch(SqliteConnection& db, const std::string& table, std::int64_t batch);
void runStagedInsert(SqliteConnection& db, const StagedInsert& insert);
// Checks the staged counts, makes the staging tables live and records the
// part; "Staged medical data is incomplete" when a count differs.
void swapStagedPart(SqliteConnection& db, const StagedPart& part, const std::string& downloadedAt);

}  // namespace tovera
