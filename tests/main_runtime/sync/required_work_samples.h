#pragma once

#include <string>

#include "main_runtime/sample_commands.h"
#include "protocol/core/json.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/main_store_scope.h"

// Required work of a Main store as the service lists or reads it.
namespace tovera::test {

inline const std::string kHash(64, 'd');

// A Main command of this store as the service lists or reads it.
inline Json commandObject(const MainStoreScope& scope, const std::string& id, const std::string& state,
                   const std::string& type = "WASTE", int payloadVersion = 1, const Json& payload = Json::object()) {
    return {{"id", id},
            {"pharmacy_id", scope.pharmacyId()},
            {"branch_id", scope.branchId()},
            {"terminal_id", scope.terminalId()},
            {"operation_type", type},
            {"aggregate_type", "WASTE"},
            {"aggregate_id", testUuid(999)},
            {"payload_version", payloadVersion},
            {"payload_hash", kHash},
            {"payload_text", WireJson::javascript(payload)},
            {"payload", payload},
            {"state", state},
            {"retry_count", 0}};
}

inline Json sourceEffectObject(const MainStoreScope& scope, const std::string& id, const std::string& state) {
    return {{"id", id},          {"pharmacy_id", scope.pharmacyId()}, {"branch_id", scope.branchId()},
            {"payload_hash", kHash}, {"payload", {{"lot", "1"}}},         {"state", state},
            {"retry_count", 0}};
}

inline Json intentObject(const std::string& id, const std::string& kind, const std::string& lot) {
    return {{"id", id}, {"payload_hash", kHash}, {"kind", kind}, {"payload", {{"inventory_lot_id", lot}}}};
}

// A directive as the pending list gives it: the delivery's fields beside its intent.
inline Json flatDirective(const MainStoreScope& scope, const std::string& id, const std::string& state,
                   const std::string& kind = "RECALL", const std::string& lot = testUuid(700)) {
    return {{"id", id},
            {"pharmacy_id", scope.pharmacyId()},
            {"branch_id", scope.branchId()},
            {"main_terminal_id", scope.terminalId()},
            {"payload_hash", kHash},
            {"state", state},
            {"retry_count", 0},
            {"intent", intentObject(id, kind, lot)}};
}

// A directive as a read by id gives it.
inline Json nestedDirective(const MainStoreScope& scope, const std::string& id, const std::string& state) {
    Json delivery = flatDirective(scope, id, state);
    Json intent = delivery.at("intent");
    delivery.erase("intent");
    return {{"delivery", delivery}, {"intent", intent}};
}

}  // namespace tovera::test
