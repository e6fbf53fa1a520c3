/*
 * Builds one small, linked set of medical reference data as JSON bodies for tests to serve.
 * sevenMedicalParts() takes two product ids and makes one body per part, its rows joined by shared
 * codes; text() then serialises a body under the version the caller names.
 */
#pragma once

#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {

// Small bodies of the seven medical parts, as the service sends them.
struct MedicalPartBody {
    std::string part;
    // Row shapes differ by part, and within EFFECT_TAGS by each row's type, so rows stay plain
    // Json.
    std::vector<Json> rows;

    // The version is passed in and not kept, so one set of parts can be served under several
    // versions.
    std::string text(const std::string& version) const {
        return WireJson::javascript(Json{{"part", part}, {"version", version}, {"rows", rows}});
    }
};

inline Json medicalProductRow(const std::string& id, const std::string& ingredient) {
    // The usage type and the ingredient must match rows in USAGE_TYPES and INGREDIENTS.
    // Json::array() keeps an empty list distinct from the null fields.
    return {{"product_id", id},
            {"usage_type", "ORAL"},
            {"effect_ids", Json::array()},
            {"ingredients", Json::array({{{"ingredient_id", ingredient}, {"strength_text", "5 mg"}, {"concentration_key", nullptr}}})},
            {"description_en", nullptr},
            {"description_ar", nullptr},
            {"name_ar", nullptr}};
}

// Two interacting ingredients, a usage type, an effect, an enzyme role and one tag of each kind.
inline std::vector<MedicalPartBody> sevenMedicalParts(const std::string& firstProduct, const std::string& secondProduct) {
    // Codes join the parts: the first product holds warf and the second asa, the pair named by
    // interaction r-1, while only asa carries the tag BLEED. Change a code in every part that uses
    // it.
    return {
        {"PRODUCTS", {medicalProductRow(firstProduct, "warf"), medicalProductRow(secondProduct, "asa")}},
        {"INGREDIENTS",
         {{{"ingredient_id", "warf"}, {"name_en", "Warfarin"}, {"name_ar", nullptr}, {"effect_ids", Json::array()}},
          {{"ingredient_id", "asa"}, {"name_en", "Aspirin"}, {"name_ar", "أسبرين"}, {"effect_ids", Json::array()}}}},
        {"EFFECTS", {{{"effect_id", "e-1"}, {"name_en", "Blood thinning"}, {"name_ar", nullptr}}}},
        {"USAGE_TYPES", {{{"code", "ORAL"}, {"name_en", "Oral"}, {"name_ar", nullptr}, {"position", 1}, {"systemic", true}}}},
        {"INTERACTIONS",
         {{{"id", "r-1"}, {"subject_ingredient_id", "warf"}, {"object_ingredient_id", "asa"},
           {"object_effect_id", nullptr}, {"kind", "HARMFUL"}, {"severity", "AVOID"}, {"mechanism", "PD_ADDITIVE"},
           {"effect_en", "Risk of bleeding"}, {"effect_ar", nullptr}, {"advice_en", nullptr}, {"advice_ar", nullptr}}}},
        {"ENZYME_ROLES", {{{"ingredient_id", "warf"}, {"enzyme", "CYP2C9"}, {"role", "SUBSTRATE_SENSITIVE"}}}},
        {"EFFECT_TAGS",
         {{{"type", "NAME"}, {"tag_code", "BLEED"}, {"name_en", "Bleeding"}, {"name_ar", nullptr}},
          {{"type", "RULE"}, {"tag_a", "BLEED"}, {"tag_b", "BLEED"}, {"kind", "ADDITIVE"}, {"severity", "CAUTION"},
           {"text_en", "More bleeding"}, {"text_ar", nullptr}, {"advice_en", nullptr}, {"advice_ar", nullptr}},
          {{"type", "TAG"}, {"ingredient_id", "asa"}, {"tag_code", "BLEED"}}}},
    };
}

}  // namespace tovera::test
