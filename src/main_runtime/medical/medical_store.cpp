/*
 * Reads the medical knowledge inside the caller's storage transaction. Table names are resolved
 * through MedicalSlots when a query is built, so reads follow whichever copy of a part is live.
 * Lookups by id share readById, which reads in batches and returns rows in the order asked;
 * productsSharing first narrows a usage type to matching ids through the held MedicalProductLinks.
 * knowledge gathers the interaction rules, enzyme roles and tags that concern a set of ingredients
 * and effects.
 */
#include "main_runtime/medical/medical_store.h"

#include <algorithm>
#include <unordered_set>

#include "main_runtime/medical/medical_product_links.h"
#include "main_runtime/medical/medical_staging.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/iso_date_time.h"
#include "protocol/core/decode_forms.h"

namespace tovera {
namespace {

// Bounds the parameters of one IN list: 1200 distinct ids are read as 500, 500 and 200.
constexpr std::size_t kIdsPerRead = 500;

// Ends at FROM so that productsFrom can add the live table. The column names matter, because
// rowObject uses them as the keys that fromJson reads.
constexpr std::string_view kProductColumns =
    "SELECT product_id,usage_type,effect_ids,ingredients,description_en,description_ar,name_ar FROM ";

// Keeps the first occurrence of each id and its place: b,a,b becomes b,a.
std::vector<std::string> distinct(const std::vector<std::string>& ids) {
    std::vector<std::string> kept;
    std::unordered_set<std::string> seen;
    for (const std::string& id : ids) {
        if (seen.insert(id).second) kept.push_back(id);
    }
    return kept;
}

// Three give "?,?,?"; zero gives an empty text, without the brackets that callers add.
std::string placeholders(std::size_t count) {
    std::string text;
    for (std::size_t at = 0; at < count; ++at) text += at == 0 ? "?" : ",?";
    return text;
}

// Returns the next free parameter index, so that calls can be chained over several lists in one
// statement.
int bindAll(SqliteStatement& statement, int from, const std::vector<std::string>& values) {
    for (const std::string& value : values) statement.bindText(from++, value);
    return from;
}

// The row as an object of its column names; the JSON columns decoded.
Json rowObject(const SqliteStatement& statement, const std::vector<std::string_view>& jsonColumns) {
    Json object = Json::object();
    for (int column = 0; column < statement.columnCount(); ++column) {
        const std::string name = statement.columnName(column);
        // Null is tested first, so a null JSON column becomes a JSON null and is never parsed as
        // text.
        if (statement.isNull(column)) {
            object[name] = nullptr;
        } else if (std::find(jsonColumns.begin(), jsonColumns.end(), name) != jsonColumns.end()) {
            object[name] = parseJsonTextOrDiscarded(statement.text(column));
        } else if (statement.columnType(column) == SqliteColumnType::integer) {
            object[name] = statement.int64(column);
        } else {
            object[name] = statement.text(column);
        }
    }
    return object;
}

// Rows that no longer decode are left out; other failures end the read.
template <typename Row>
void readRows(SqliteStatement& statement, const std::vector<std::string_view>& jsonColumns,
              MedicalRowsById<Row>& rows) {
    while (statement.step()) {
        try {
            Row row = Row::fromJson(rowObject(statement, jsonColumns));
            // The key is copied out before the row is moved into the list.
            std::string key = row.key();
            rows.emplace_back(std::move(key), std::move(row));
        } catch (const FormatException&) {
        }
    }
}

// The select text must end in IN, as the bracketed list is added here. Ids without a row, or whose
// row no longer decodes, are absent from the result, so it can be shorter than the list asked and
// must not be matched to it by position.
template <typename Row>
MedicalRowsById<Row> readById(SqliteConnection& db, std::string_view select,
                              const std::vector<std::string_view>& jsonColumns, const std::vector<std::string>& ids) {
    const std::vector<std::string> asked = distinct(ids);
    MedicalRowsById<Row> found;
    for (std::size_t from = 0; from < asked.size(); from += kIdsPerRead) {
        const std::vector<std::string> batch(asked.begin() + from,
                                             asked.begin() + std::min(asked.size(), from + kIdsPerRead));
        SqliteStatement statement = db.prepare(std::string(select) + " (" + placeholders(batch.size()) + ")");
        bindAll(statement, 1, batch);
        readRows(statement, jsonColumns, found);
    }
    // SQLite returns an IN list's rows in an order of its own, so the rows are put back into the
    // order of the ids.
    MedicalRowsById<Row> ordered;
    for (const std::string& id : asked) {
        if (const Row* row = findMedicalRow(found, id)) ordered.emplace_back(id, *row);
    }
    return ordered;
}

}  // namespace

MedicalStore::MedicalStore(const StorageTransaction& transaction) : transaction_(transaction) {}

SqliteConnection& MedicalStore::db() const { return transaction_.connection(); }

// The slots are read anew at each call, so a name is good only until the part's next swap and
// should not be kept.
std::string MedicalStore::live(std::string_view table) const { return MedicalSlots::read(db()).live(table); }

std::string MedicalStore::productsFrom() const {
    return std::string(kProductColumns) + live("local_medical_products") + " WHERE ";
}

std::map<std::string, std::string> MedicalStore::partVersions() const {
    std::map<std::string, std::string> versions;
    SqliteStatement statement = db().prepare("SELECT part,version FROM local_medical_parts");
    while (statement.step()) versions[statement.text(0)] = statement.text(1);
    return versions;
}

bool MedicalStore::holds() const {
    const std::map<std::string, std::string> versions = partVersions();
    // Only the first four entries of kMedicalParts are required; the store counts as filled while
    // later ones are still absent. Reordering that list changes what is required here.
    return std::all_of(kMedicalParts, kMedicalParts + 4,
                       [&](std::string_view part) { return versions.contains(std::string(part)); });
}

std::optional<MedicalStatus> MedicalStore::status() const {
    SqliteStatement statement = db().prepare(
        "SELECT MAX(downloaded_at) AS at,(SELECT COUNT(*) FROM " + live("local_medical_products") +
        ") AS products,(SELECT COUNT(*) FROM " + live("local_medical_interactions") +
        ") AS interactions FROM local_medical_parts");
    // MAX over an empty table still yields one row, holding null, so it is the null test that
    // recognises a store with no parts recorded.
    if (!statement.step() || statement.isNull(0)) return std::nullopt;
    std::string at = statement.text(0);
    // The newest time is picked by comparing text, and one that doesn't parse as a date gives no
    // status at all.
    if (!parseIsoDateTime(at)) return std::nullopt;
    return MedicalStatus{std::move(at), statement.int64(1)};
}

MedicalRowsById<MedicalEffect> MedicalStore::effects(const std::vector<std::string>& ids) const {
    return readById<MedicalEffect>(
        db(), "SELECT effect_id,name_en,name_ar FROM " + live("local_medical_effects") + " WHERE effect_id IN", {},
        ids);
}

MedicalRowsById<MedicalIngredient> MedicalStore::ingredients(const std::vector<std::string>& ids) const {
    return readById<MedicalIngredient>(
        db(),
        "SELECT ingredient_id,name_en,name_ar,medical_effect_en,medical_effect_ar,side_effects_en,side_effects_ar,"
        "effect_ids FROM " + live("local_medical_ingredients") + " WHERE ingredient_id IN",
        {"effect_ids"}, ids);
}

MedicalRowsById<MedicalProduct> MedicalStore::products(const std::vector<std::string>& ids) const {
    return readById<MedicalProduct>(db(), productsFrom() + "product_id IN", {"effect_ids", "ingredients"}, ids);
}

std::optional<MedicalProduct> MedicalStore::product(const std::string& id) const {
    MedicalRowsById<MedicalProduct> found = products({id});
    if (found.empty()) return std::nullopt;
    // One id gives at most one row, so the front is the whole result and can be moved out of the
    // local list.
    return std::move(found.front().second);
}

// Unlike readRows, this doesn't catch a decoding failure: one bad usage type ends the whole read.
// Equal positions are ordered by code, which keeps the list stable.
std::vector<MedicalUsageType> MedicalStore::usageTypes() const {
    SqliteStatement statement = db().prepare(
        "SELECT code,name_en,name_ar,position,systemic FROM " + live("local_medical_usage_types") +
        " ORDER BY position,code");
    std::vector<MedicalUsageType> types;
    while (statement.step()) {
        types.push_back(MedicalUsageType::fromJson(Json{{"code", statement.text(0)},
                                                        {"name_en", statement.text(1)},
                                                        {"name_ar", statement.isNull(2) ? Json() : Json(statement.text(2))},
                                                        {"position", statement.int64(3)},
                                                        {"systemic", statement.isNull(4) || statement.int64(4) != 0}}));
    }
    return types;
}

// Sets no order of its own. The order SQLite returns becomes the numbering in MedicalProductLinks,
// and through it the order of productsSharing. Rows that fail to decode are left out and so can't
// be found through the links either.
MedicalRowsById<MedicalProduct> MedicalStore::productsOfUsageType(const std::string& code) const {
    SqliteStatement statement = db().prepare(productsFrom() + "usage_type=?");
    statement.bindText(1, code);
    MedicalRowsById<MedicalProduct> rows;
    readRows(statement, {"effect_ids", "ingredients"}, rows);
    return rows;
}

MedicalRowsById<MedicalProduct> MedicalStore::productsSharing(const std::string& code,
                                                              const std::vector<std::string>& ingredientIds,
                                                              const std::vector<std::string>& effectIds) const {
    // The lambda reads the whole usage type, and runs only when the connection holds no current
    // links for it. Passing the live table name lets a swap be noticed. The links hold ids only,
    // so the matching products are read from the database afterwards.
    const MedicalProductLinks& links =
        MedicalProductLinks::held(db(), live("local_medical_products"), code,
                                  [&] { return MedicalProductLinks(productsOfUsageType(code)); });
    return products(links.sharing(ingredientIds, effectIds));
}

InteractionKnowledge MedicalStore::knowledge(const std::vector<std::string>& effectIds,
                                             const std::vector<std::string>& ingredientIds) const {
    const std::vector<std::string> ingredients = distinct(ingredientIds);
    const std::vector<std::string> effects = distinct(effectIds);
    InteractionKnowledge knowledge;
    // Everything below is chosen by ingredient, so effects alone find nothing.
    if (ingredients.empty()) return knowledge;
    const std::string inIngredients = "(" + placeholders(ingredients.size()) + ")";

    // A rule is taken when its subject is among the ingredients and its object is either another
    // listed ingredient or a listed effect. Without effects that second choice is left out of the
    // text.
    SqliteStatement rules = db().prepare(
        "SELECT subject_ingredient_id,object_ingredient_id,object_effect_id,kind,severity,mechanism,effect_en,"
        "effect_ar,advice_en,advice_ar FROM " + live("local_medical_interactions") +
        " WHERE subject_ingredient_id IN " +
        inIngredients + " AND (object_ingredient_id IN " + inIngredients +
        (effects.empty() ? std::string() : " OR object_effect_id IN (" + placeholders(effects.size()) + ")") +
        ") ORDER BY id");
    // The innermost call runs first, matching the placeholders from left to right. With two
    // ingredients and one effect, the subjects take 1 and 2, the objects 3 and 4, and the effect
    // 5; with no effects the outer call binds nothing.
    bindAll(rules, bindAll(rules, bindAll(rules, 1, ingredients), ingredients), effects);
    while (rules.step()) {
        knowledge.interactions.push_back(InteractionRule{rules.text(0), rules.optionalText(1), rules.optionalText(2),
                                                         rules.text(3), rules.text(4), rules.optionalText(5),
                                                         rules.text(6), rules.optionalText(7), rules.optionalText(8),
                                                         rules.optionalText(9)});
    }

    SqliteStatement roles = db().prepare("SELECT ingredient_id,enzyme,role FROM " +
                                         live("local_medical_enzyme_roles") + " WHERE ingredient_id IN " +
                                         inIngredients + " ORDER BY ingredient_id,enzyme,role");
    bindAll(roles, 1, ingredients);
    while (roles.step()) knowledge.enzymeRoles.push_back(EnzymeRole{roles.text(0), roles.text(1), roles.text(2)});

    SqliteStatement tags = db().prepare("SELECT ingredient_id,tag_code FROM " +
                                        live("local_medical_effect_tags") + " WHERE ingredient_id IN " +
                                        inIngredients + " ORDER BY ingredient_id,tag_code");
    bindAll(tags, 1, ingredients);
    while (tags.step()) knowledge.effectTags.push_back(IngredientTag{tags.text(0), tags.text(1)});

    // Tag rules are read only when an ingredient carries a tag. They are then read whole, not
    // narrowed to the tags found, so the user of the result has to match tag_a and tag_b itself.
    if (!knowledge.effectTags.empty()) {
        SqliteStatement tagRules = db().prepare("SELECT tag_a,tag_b,kind,severity,text_en,text_ar,advice_en,advice_ar "
                                                "FROM " + live("local_medical_tag_rules") +
                                                " ORDER BY tag_a,tag_b");
        while (tagRules.step()) {
            knowledge.tagRules.push_back(TagRule{tagRules.text(0), tagRules.text(1), tagRules.text(2), tagRules.text(3),
                                                 tagRules.text(4), tagRules.optionalText(5), tagRules.optionalText(6),
                                                 tagRules.optionalText(7)});
        }
    }
    return knowledge;
}

}  // namespace tovera
