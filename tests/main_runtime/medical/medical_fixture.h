/*
 * Inserts medical rows directly, bypassing the download and its staging tables. Each public method
 * writes to one table through insert() and returns the fixture, so calls can be chained. The row
 * methods do not mark a part as downloaded; parts() does that separately, so a test can have rows
 * without a recorded part or the reverse. Everything runs on the caller's connection, inside
 * whatever transaction is open there.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/medical/medical_store.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/json.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {

using Text = std::optional<std::string>;

// Writes medical knowledge straight into the live tables of a migrated database.
class MedicalFixture {
public:
    explicit MedicalFixture(SqliteConnection& db) : db_(db) {}

    // Each ingredient as {id, strength, concentration}.
    MedicalFixture& product(const std::string& id, Text usage, std::vector<std::string> effects,
                            std::vector<std::vector<Text>> ingredients, Text nameAr = std::nullopt,
                            Text descriptionEn = std::nullopt, Text descriptionAr = std::nullopt) {
        // Each entry needs an id, since at(0) throws on an empty one and its value is
        // dereferenced. The rest may be left out: {"asa"} gives null for both other fields, and
        // {"asa", "100 mg"} gives null only for concentration_key.
        Json entries = Json::array();
        for (const std::vector<Text>& entry : ingredients) {
            entries.push_back({{"ingredient_id", *entry.at(0)},
                               {"strength_text", entry.size() > 1 ? textOrNull(entry[1]) : Json()},
                               {"concentration_key", entry.size() > 2 ? textOrNull(entry[2]) : Json()}});
        }
        // The version is a literal, so seven values fill eight columns. The Arabic name is bound
        // last, although it comes before the descriptions in the parameter list.
        insert("INSERT INTO local_medical_products(product_id,usage_type,effect_ids,ingredients,description_en,"
               "description_ar,version,name_ar) VALUES(?,?,?,?,?,?,'v1',?)",
               {id, usage, WireJson::javascript(Json(effects)), WireJson::javascript(entries), descriptionEn,
                descriptionAr, nameAr});
        return *this;
    }
    MedicalFixture& ingredient(const std::string& id, const std::string& nameEn, Text nameAr = std::nullopt,
                               std::vector<std::string> effects = {}, Text sideEffectsEn = std::nullopt,
                               Text sideEffectsAr = std::nullopt) {
        // Effects are stored as JSON text in one column, so an empty list becomes an empty array
        // and not NULL.
        insert("INSERT INTO local_medical_ingredients(ingredient_id,name_en,name_ar,side_effects_en,side_effects_ar,"
               "effect_ids,version) VALUES(?,?,?,?,?,?,'v1')",
               {id, nameEn, nameAr, sideEffectsEn, sideEffectsAr, WireJson::javascript(Json(effects))});
        return *this;
    }
    MedicalFixture& effect(const std::string& id, const std::string& nameEn, Text nameAr = std::nullopt) {
        insert("INSERT INTO local_medical_effects(effect_id,name_en,name_ar) VALUES(?,?,?)", {id, nameEn, nameAr});
        return *this;
    }
    // `systemic` "1", "0" or none for NULL.
    MedicalFixture& usageType(const std::string& code, const std::string& nameEn, int position,
                              Text systemic = "1", Text nameAr = std::nullopt) {
        // insert() binds text only, so the position is turned into a string and the systemic flag
        // is passed as one.
        insert("INSERT INTO local_medical_usage_types(code,name_en,name_ar,position,systemic) VALUES(?,?,?,?,?)",
               {code, nameEn, nameAr, std::to_string(position), systemic});
        return *this;
    }
    MedicalFixture& interaction(const std::string& id, const std::string& subject, Text objectIngredient,
                                Text objectEffect, const std::string& severity, const std::string& kind,
                                const std::string& effectEn, Text adviceEn = std::nullopt) {
        // Kind is bound before severity, the reverse of the parameter order. Both objects are
        // optional and nothing here requires one of them, so the test decides whether the subject
        // interacts with an ingredient or an effect.
        insert("INSERT INTO local_medical_interactions(id,subject_ingredient_id,object_ingredient_id,object_effect_id,"
               "kind,severity,effect_en,advice_en) VALUES(?,?,?,?,?,?,?,?)",
               {id, subject, objectIngredient, objectEffect, kind, severity, effectEn, adviceEn});
        return *this;
    }
    MedicalFixture& enzymeRole(const std::string& ingredient, const std::string& enzyme, const std::string& role) {
        insert("INSERT INTO local_medical_enzyme_roles(ingredient_id,enzyme,role) VALUES(?,?,?)",
               {ingredient, enzyme, role});
        return *this;
    }
    MedicalFixture& tag(const std::string& ingredient, const std::string& code) {
        insert("INSERT INTO local_medical_effect_tags(ingredient_id,tag_code) VALUES(?,?)", {ingredient, code});
        return *this;
    }
    // The two tags are stored in the order given, without sorting. Kind comes before severity
    // here, unlike in interaction(), and both are strings, so the compiler won't catch a mix-up.
    MedicalFixture& tagRule(const std::string& a, const std::string& b, const std::string& kind,
                            const std::string& severity, const std::string& textEn) {
        insert("INSERT INTO local_medical_tag_rules(tag_a,tag_b,kind,severity,text_en) VALUES(?,?,?,?,?)",
               {a, b, kind, severity, textEn});
        return *this;
    }
    // Records the parts as downloaded (all seven by default).
    MedicalFixture& parts(std::vector<std::string_view> names = {std::begin(kMedicalParts), std::end(kMedicalParts)},
                          const std::string& at = "2024-03-01T10:00:00.000000Z") {
        for (std::string_view name : names) {
            // OR REPLACE lets a test record a part again with another time. The row count is 0
            // whatever rows were written, so it can't be used to check them.
            insert("INSERT OR REPLACE INTO local_medical_parts(part,version,downloaded_at,row_count) VALUES(?,'v1',?,0)",
                   {std::string(name), at});
        }
        return *this;
    }

private:
    // A default Json is null, so a missing text is written as an explicit null rather than left
    // out.
    static Json textOrNull(const Text& text) { return text ? Json(*text) : Json(); }

    // Values must follow the order of the placeholders. SQLite numbers parameters from 1, hence
    // the shift: values[0] goes to parameter 1. An empty optional is stored as NULL.
    void insert(std::string_view sql, const std::vector<Text>& values) {
        SqliteStatement statement = db_.prepare(sql);
        for (std::size_t at = 0; at < values.size(); ++at) {
            statement.bindOptionalText(static_cast<int>(at + 1), values[at]);
        }
        statement.run();
    }

    // Borrowed, so the connection has to outlive the fixture.
    SqliteConnection& db_;
};

}  // namespace tovera::test
