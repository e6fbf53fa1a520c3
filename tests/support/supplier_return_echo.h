#pragma once

#include "protocol/core/json.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera::test {

// The change the service appends once it has applied an uploaded
// SUPPLIER_RETURN: the return it recorded, made from the envelope's payload,
// in the shape FakeBranchService's echoes take.
inline Json supplierReturnEcho(const OperationEnvelope& envelope) {
    const Json payload = envelope.payload();
    Json lines = Json::array();
    for (const Json& line : payload.at("lines")) {
        lines.push_back(Json{{"id", line.at("id")},
                             {"inventory_lot_id", line.at("inventory_lot_id")},
                             {"from_bucket", line.at("from_bucket")},
                             {"base_unit_quantity", line.at("base_unit_quantity")},
                             {"stock_movement_id", line.at("movement_id")}});
    }
    const Json& id = payload.at("supplier_return_id");
    return Json{{"entity_type", "MAIN_SUPPLIER_RETURN"},
                {"entity_id", id},
                {"schema_version", "1"},
                {"payload", Json{{"id", id},
                                 {"event_id", envelope.id()},
                                 {"branch_id", envelope.branchId()},
                                 {"supplier_id", payload.at("supplier_id")},
                                 {"return_number", payload.at("return_number")},
                                 {"lines", std::move(lines)}}}};
}

}  // namespace tovera::test
