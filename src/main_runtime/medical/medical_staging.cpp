/*
 * Turns a downloaded part into ready insert statements and moves it into the tables beside the
 * ones readers use. stagePart needs no connection: it sorts the rows by table, counts them and
 * cuts them into bounded inserts. Then clearStagingBatch empties the staging tables,
 * runStagedInsert fills them and swapStagedPart flips the slot. That order matters, since leftover
 * or absent rows make the counts differ and the swap throw. The database steps look up the staging
 * table through MedicalSlots when they run, so staged data carries plain table names.
 */
#include "main_runtime/medical/medical_staging.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <stdexcept>

#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// Two orders here are relied on elsewhere. The tables of a part are addressed by the index
// valuesOf returns, and the columns must stand in the order of its values, because the inserts
// bind by position. A column added or moved here needs the same change in valuesOf.
const std::map<std::string, std::vector<MedicalTable>>& tablesByPart() {
    static const std::map<std::string, std::vector<MedicalTable>> tables{
        {"PRODUCTS",
         {{"local_medical_products",
           {"product_id", "usage_type", "effect_ids", "ingredients", "description_en", "description_ar", "version",
            "name_ar"}}}},
        {"INGREDIENTS",
         {{"local_medical_ingredients",
           {"ingredient_id", "name_en", "name_ar", "medical_effect_en", "medical_effect_ar", "side_effects_en",
            "side_effects_ar", "effect_ids", "version"}}}},
        {"EFFECTS", {{"local_medical_effects", {"effect_id", "name_en", "name_ar"}}}},
        {"USAGE_TYPES", {{"local_medical_usage_types", {"code", "name_en", "name_ar", "position", "systemic"}}}},
        {"INTERACTIONS",
         {{"local_medical_interactions",
           {"id", "subject_ingredient_id", "object_ingredient_id", "object_effect_id", "kind", "severity",
            "mechanism", "effect_en", "effect_ar", "advice_en", "advice_ar"}}}},
        {"ENZYME_ROLES", {{"local_medical_enzyme_roles", {"ingredient_id", "enzyme", "role"}}}},
        {"EFFECT_TAGS",
         {{"local_medical_tag_names", {"tag_code", "name_en", "name_ar"}},
          {"local_medical_tag_rules",
           {"tag_a", "tag_b", "kind", "severity", "text_en", "text_ar", "advice_en", "advice_ar"}},
          {"local_medical_effect_tags", {"ingredient_id", "tag_code"}}}},
    };
    return tables;
}

Json idsText(const std::vector<std::string>& ids) { return WireJson::javascript(Json(ids)); }

// The row's table (its index among the part's tables) and values in column order.
std::pair<std::size_t, std::vector<Json>> valuesOf(const MedicalRow& row, const std::string& version) {
    // The row's type alone picks the table. The index is 0 except for tag rules (1) and ingredient
    // tags (2), which share the EFFECT_TAGS part with the tag names.
    if (const auto* product = dynamic_cast<const MedicalProduct*>(&row)) {
        Json ingredients = Json::array();
        for (const MedicalProductIngredient& entry : product->ingredients()) ingredients.push_back(entry.toJson());
        return {0, {product->productId(), textOrNull(product->usageTypeCode()), idsText(product->effectIds()),
                    WireJson::javascript(ingredients), textOrNull(product->descriptionEn()), textOrNull(product->descriptionAr()),
                    version, textOrNull(product->nameAr())}};
    }
    if (const auto* ingredient = dynamic_cast<const MedicalIngredient*>(&row)) {
        return {0, {ingredient->ingredientId(), ingredient->nameEn(), textOrNull(ingredient->nameAr()),
                    textOrNull(ingredient->medicalEffectEn()), textOrNull(ingredient->medicalEffectAr()),
                    textOrNull(ingredient->sideEffectsEn()), textOrNull(ingredient->sideEffectsAr()),
                    idsText(ingredient->effectIds()), version}};
    }
    if (const auto* effect = dynamic_cast<const MedicalEffect*>(&row)) {
        return {0, {effect->effectId(), effect->nameEn(), textOrNull(effect->nameAr())}};
    }
    if (const auto* usage = dynamic_cast<const MedicalUsageType*>(&row)) {
        // The flag is turned into a number because runStagedInsert binds whatever is neither null
        // nor text as an integer.
        return {0, {usage->code(), usage->nameEn(), textOrNull(usage->nameAr()), usage->position(), usage->systemic() ? 1 : 0}};
    }
    if (const auto* rule = dynamic_cast<const MedicalInteraction*>(&row)) {
        return {0, {rule->id(), rule->subjectIngredientId(), textOrNull(rule->objectIngredientId()),
                    textOrNull(rule->objectEffectId()), rule->kind(), rule->severity(), textOrNull(rule->mechanism()),
                    rule->effectEn(), textOrNull(rule->effectAr()), textOrNull(rule->adviceEn()), textOrNull(rule->adviceAr())}};
    }
    if (const auto* role = dynamic_cast<const MedicalEnzymeRole*>(&row)) {
        return {0, {role->ingredientId(), role->enzyme(), role->role()}};
    }
    if (const auto* name = dynamic_cast<const MedicalTagName*>(&row)) {
        return {0, {name->tagCode(), name->nameEn(), textOrNull(name->nameAr())}};
    }
    if (const auto* rule = dynamic_cast<const MedicalTagRule*>(&row)) {
        return {1, {rule->tagA(), rule->tagB(), rule->kind(), rule->severity(), rule->textEn(), textOrNull(rule->textAr()),
                    textOrNull(rule->adviceEn()), textOrNull(rule->adviceAr())}};
    }
    // The last type is cast by reference, so a row of none of the known types throws std::bad_cast
    // instead of being stored in the wrong table.
    const auto& tag = dynamic_cast<const MedicalIngredientTag&>(row);
    return {2, {tag.ingredientId(), tag.tagCode()}};
}

// Builds the text after the table name, leaving the name out because the staging table is known
// only when the insert runs. For columns a and b and two rows it gives "(a,b) VALUES (?,?),(?,?)".
// It needs at least one row, which stagePart ensures by making no insert for an empty table.
std::string columnsAndValues(const MedicalTable& table, std::size_t rows) {
    std::string columns;
    std::string group = "(";
    for (std::size_t at = 0; at < table.columns.size(); ++at) {
        columns += (at == 0 ? "" : ",") + table.columns[at];
        group += at == 0 ? "?" : ",?";
    }
    group += ")";
    std::string sql = "(" + columns + ") VALUES ";
    for (std::size_t at = 0; at < rows; ++at) sql += (at == 0 ? "" : ",") + group;
    return sql;
}

// The reference points into the static map and so stays valid. Only plain names are known: a name
// already ending in _next throws.
const std::string& partOfTable(std::string_view table) {
    for (const auto& [part, tables] : tablesByPart()) {
        for (const MedicalTable& each : tables) {
            if (each.name == table) return part;
        }
    }
    throw std::logic_error("Not a medical table: " + std::string(table));
}

}  // namespace

MedicalSlots MedicalSlots::read(SqliteConnection& db) {
    MedicalSlots found;
    SqliteStatement statement = db.prepare("SELECT part,slot FROM local_medical_live_slots");
    while (statement.step()) found.slots_[statement.text(0)] = static_cast<int>(statement.int64(1));
    return found;
}

// A part without a row counts as slot 0, so before its first swap the plain tables are live and
// the _next ones are filled.
int MedicalSlots::slotOf(const std::string& part) const {
    const auto found = slots_.find(part);
    return found == slots_.end() ? 0 : found->second;
}

std::string MedicalSlots::live(std::string_view table) const {
    return std::string(table) + (slotOf(partOfTable(table)) == 1 ? "_next" : "");
}

// The exact opposite of live: for the same slots the two never name the same table, which keeps a
// download out of the rows being read.
std::string MedicalSlots::staging(std::string_view table) const {
    return std::string(table) + (slotOf(partOfTable(table)) == 1 ? "" : "_next");
}

std::int64_t StagedPart::rowCount() const { return std::accumulate(counts.begin(), counts.end(), std::int64_t{0}); }

const std::vector<MedicalTable>& medicalTablesOf(const std::string& part) {
    // Static so that the reference returned for an unknown part outlives the call.
    static const std::vector<MedicalTable> none;
    const auto found = tablesByPart().find(part);
    return found == tablesByPart().end() ? none : found->second;
}

// Works in memory only, so it can run before any write begins. Rows keep their order within a
// table. For an unknown part there are no tables, and the first row makes the at() below throw
// std::out_of_range.
StagedPart stagePart(const MedicalPartRows& rows) {
    StagedPart staged{rows.part, rows.version, medicalTablesOf(rows.part), {}, {}, 0};
    std::vector<std::vector<std::vector<Json>>> valuesByTable(staged.tables.size());
    for (const std::shared_ptr<const MedicalRow>& row : rows.rows) {
        auto [table, values] = valuesOf(*row, rows.version);
        valuesByTable.at(table).push_back(std::move(values));
    }
    for (std::size_t table = 0; table < staged.tables.size(); ++table) {
        const std::vector<std::vector<Json>>& tableRows = valuesByTable[table];
        staged.counts.push_back(static_cast<std::int64_t>(tableRows.size()));
        // Rounds down so that a statement stays within the parameter limit. Products have 8
        // columns, so 900 / 8 gives 112 rows, and 250 products become inserts of 112, 112 and 26
        // rows.
        const std::size_t perStatement = kMaxMedicalParameters / staged.tables[table].columns.size();
        for (std::size_t from = 0; from < tableRows.size(); from += perStatement) {
            const std::size_t to = std::min(tableRows.size(), from + perStatement);
            StagedInsert insert{staged.tables[table].name, columnsAndValues(staged.tables[table], to - from), {}};
            for (std::size_t at = from; at < to; ++at) {
                insert.values.insert(insert.values.end(), tableRows[at].begin(), tableRows[at].end());
            }
            staged.inserts.push_back(std::move(insert));
        }
    }
    staged.clearingBatch = clearingBatchOf(staged.tables);
    return staged;
}

// Four times the rows of the largest possible insert among the tables. Products give 4 * 112 =
// 448; the effect tags part gives 4 * 450 = 1800, set by its two-column table. No tables give 0.
std::int64_t clearingBatchOf(const std::vector<MedicalTable>& tables) {
    std::size_t largestPerStatement = 0;
    for (const MedicalTable& table : tables) {
        largestPerStatement = std::max(largestPerStatement, kMaxMedicalParameters / table.columns.size());
    }
    return static_cast<std::int64_t>(4 * largestPerStatement);
}

std::int64_t clearStagingBatch(SqliteConnection& db, const std::string& table, std::int64_t batch) {
    const std::string staging = MedicalSlots::read(db).staging(table);
    // The rows are picked in a subquery because SQLite accepts LIMIT directly on DELETE only when
    // built with that option. With a positive batch, a result smaller than the batch means the
    // table is now empty.
    db.exec("DELETE FROM " + staging + " WHERE rowid IN (SELECT rowid FROM " + staging + " LIMIT " +
            std::to_string(batch) + ")");
    return db.changes();
}

void runStagedInsert(SqliteConnection& db, const StagedInsert& insert) {
    SqliteStatement statement =
        db.prepare("INSERT INTO " + MedicalSlots::read(db).staging(insert.table) + insert.columnsAndValues);
    for (std::size_t at = 0; at < insert.values.size(); ++at) {
        const Json& value = insert.values[at];
        // SQLite numbers parameters from 1, while the values count from 0.
        const int index = static_cast<int>(at + 1);
        if (value.is_null()) {
            statement.bindNull(index);
        } else if (value.is_string()) {
            statement.bindText(index, value.get_ref<const std::string&>());
        } else {
            statement.bindInt64(index, value.get<std::int64_t>());
        }
    }
    statement.run();
}

// Opens no transaction itself: the caller's transaction has to hold the flip and the record
// together, so that readers don't see new tables under an old version.
void swapStagedPart(SqliteConnection& db, const StagedPart& part, const std::string& downloadedAt) {
    const MedicalSlots current = MedicalSlots::read(db);
    // All tables are counted before anything is written, so a mismatch in the last one leaves the
    // slot and the recorded version as they were. Rows left from an earlier download count too,
    // and also fail the check.
    for (std::size_t table = 0; table < part.tables.size(); ++table) {
        SqliteStatement count = db.prepare("SELECT COUNT(*) AS n FROM " + current.staging(part.tables[table].name));
        if (!count.step() || count.int64(0) != part.counts[table]) {
            throw StateError("Staged medical data is incomplete");
        }
    }
    SqliteStatement flip = db.prepare(
        "INSERT INTO local_medical_live_slots(part,slot) VALUES(?,?) ON CONFLICT(part) DO UPDATE SET slot=excluded.slot");
    // The slot alternates between 0 and 1, and a part's first swap inserts 1. The rows live until
    // now stay in the other table, which becomes the staging one and must be cleared before the
    // next download fills it.
    flip.bindText(1, part.part).bindInt64(2, 1 - current.slotOf(part.part));
    flip.run();
    // Writing this row also changes the stamp that MedicalProductLinks compares, as that counts
    // the writes to this table.
    SqliteStatement record = db.prepare(
        "INSERT INTO local_medical_parts(part,version,downloaded_at,row_count) VALUES(?,?,?,?) ON CONFLICT(part) DO "
        "UPDATE SET version=excluded.version,downloaded_at=excluded.downloaded_at,row_count=excluded.row_count");
    record.bindText(1, part.part).bindText(2, part.version).bindText(3, downloadedAt).bindInt64(4, part.rowCount());
    record.run();
}

}  // namespace tovera
