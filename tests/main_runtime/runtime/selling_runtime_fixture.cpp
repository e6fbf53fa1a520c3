#include "main_runtime/runtime/selling_runtime_fixture.h"

#include "protocol/core/wire_json.h"

namespace tovera::test {

void SellingRuntimeTest::SetUp(const SeededMainDatabase& seed) {
    MainRuntimeTest::SetUp();
    for (const auto& [kind, rows] : seed.records().kinds) {
        // The fixture's own principal rows stand.
        if (kind.rfind("identity.", 0) == 0) continue;
        for (const Json& row : rows) {
            const Json scoped = Json::parse(inScope(WireJson::javascript(row)));
            addReplicaRow(kCheckpoint, kind, scoped, replicaKeyOf(scoped));
        }
    }
    // The payment frontend is found by its id key, as a downloaded checkpoint keys it.
    exec("DELETE FROM local_replica_rows WHERE kind='identity.terminals'");
    const Json main = terminalRow(scope().terminalId(), "MAIN", nullptr);
    addReplicaRow(kCheckpoint, "identity.terminals", main, replicaKeyOf(main));
    addReplicaRow(kCheckpoint, "pos.branch_payment_policy",
                  Json{{"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()}, {"enabled", false},
                       {"payment_terminal_id", nullptr}, {"applied_change_id", nullptr},
                       {"effective_version", "0"}},
                  replicaKeyOf(Json{{"id", scope().branchId()}}));
    exec("INSERT INTO stock_baselines(lot_id,quantity) SELECT json_extract(raw_json,'$.id'),"
         "json_extract(raw_json,'$.physical_on_hand_projection') FROM local_replica_rows "
         "WHERE kind='inventory.inventory_lots'");
}

std::string SellingRuntimeTest::inScope(std::string text) const {
    for (const auto& [from, to] : {std::pair{sample::kPharmacyId, scope().pharmacyId()},
                                   std::pair{sample::kBranchId, scope().branchId()},
                                   std::pair{sample::kTerminalId, scope().terminalId()}}) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

}  // namespace tovera::test
