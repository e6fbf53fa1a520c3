/*
 * Builds small catalogue pages as JSON text, together with schemas that accept their rows. Rows
 * from catalogueUnit() go into the groups of cataloguePageText().
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/checkpoint_schemas.h"

// Catalogue download pages of packaging units, and the schemas that check them.
namespace tovera::test {

inline CheckpointSchemas catalogueSchemas() {
    const Json idOnly{{"fields", {{"id", {{"type", "uuid"}}}}}, {"key", {"id"}}};
    // Both kinds share the schema in which a UUID id is the only field and also the key, so sample
    // rows can stay minimal.
    const Json asset{{"schemaVersion", "1"},
                     {"schemas", {{"catalog.packaging_units", idOnly}, {"catalog.central_products", idOnly}}}};
    return CheckpointSchemas::fromJson(asset, 2);
}

inline Json catalogueUnit(unsigned n) { return {{"id", countedId(0xb, n)}}; }

// A page of the groups, each with its packaging units.
inline std::string cataloguePageText(const std::string& cursor, bool full,
                                     const std::vector<std::pair<std::string, std::vector<Json>>>& groups,
                                     const Json& next = nullptr) {
    Json list = Json::array();
    for (const auto& [key, units] : groups) {
        // A group holds exactly one set, of packaging units, even when its list of units is empty.
        list.push_back({{"key", key}, {"sets", {{{"kind", "catalog.packaging_units"}, {"rows", units}}}}});
    }
    return WireJson::javascript(Json{{"cursor", cursor}, {"full", full}, {"groups", list}, {"next", next}});
}

}  // namespace tovera::test
