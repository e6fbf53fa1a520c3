/*
 * Builds warehouse lines from a few typed values, with defaults for the rest, so that a test
 * states only what it is about. sampleLine makes its packaging unit through sampleUnit with the
 * same product id, which keeps the line's product and unit matched. Values are passed as text, as
 * they are typed, so no amount goes through a floating-point number.
 */
#pragma once

#include <optional>
#include <string>

#include "features/warehouse/warehouse_lines.h"
#include "protocol/core/json.h"
#include "support/fake_human_service.h"

namespace tovera::test {

// The default id of every sample unit, whatever its product; a test that needs to tell units apart
// passes its own id.
inline constexpr const char* kSampleUnit = "a1000000-0000-4000-8000-000000000001";

// A central packaging unit of `factor` base units, of the product `productId`.
inline TransferCatalogUnit sampleUnit(const std::string& productId, const std::string& factor,
                                      const std::string& name = "Box", const std::string& id = kSampleUnit) {
    // The factor is compared as text, so only "1" makes a base unit and "1.0" would not.
    const Json unit = {{"id", id},
                       {"product_id", productId},
                       {"catalog_scope", "CENTRAL"},
                       {"display_name", name},
                       {"unit_code", name == "Box" ? "BOX" : name},
                       {"base_unit_factor", factor},
                       {"is_base_unit", factor == "1"},
                       {"is_sellable", true}};
    return TransferCatalogUnit(unit, "CENTRAL", FakeHumanService::kPharmacy, productId);
}

// A line of a carried central product.
inline WarehouseLine sampleLine(const std::string& quantity, const std::string& cost, const std::string& factor = "1",
                                const std::string& bonus = "0", const std::string& batch = "B-1",
                                WarehouseProduct product = {.kind = "CENTRAL",
                                                            .name = "Calmol",
                                                            .pharmacyProductId = "a2000000-0000-4000-8000-000000000001",
                                                            .productId = "a3000000-0000-4000-8000-000000000001"},
                                std::optional<std::string> boxPrice = std::nullopt) {
    // Copied before the product is moved into the line, because the order in which the arguments
    // below are evaluated is not fixed and the unit needs this id.
    const std::string productId = product.productId;
    return WarehouseLine(std::move(product), sampleUnit(productId, factor), batch, quantity, cost, bonus,
                         std::move(boxPrice), *WarehouseExpiry::parse("11/2027"));
}

}  // namespace tovera::test
