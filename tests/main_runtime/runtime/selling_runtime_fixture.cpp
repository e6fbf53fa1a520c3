/*
 * Fills the Main of the runtime fixture with a seeded catalogue, rewritten so that the seed's
 * pharmacy, branch and terminal ids become the fixture's own. SetUp lets the base build its Main
 * first, adds the rescoped rows, replaces the identity rows that need other contents or keys, and
 * last derives the stock baselines from the lots it has added.
 */
#include "main_runtime/runtime/selling_runtime_fixture.h"

#include "protocol/core/wire_json.h"

namespace tovera::test {

void SellingRuntimeTest::SetUp(const SeededMainDatabase& seed) {
    MainRuntimeTest::SetUp();
    std::vector<std::tuple<std::string, Json, std::string>> scopedRows;
    for (const auto& [kind, rows] : seed.records().kinds) {
        // The fixture's own principal rows stand.
        if (kind.rfind("identity.", 0) == 0) continue;
        for (const Json& row : rows) {
            // Replacing ids in the serialized text reaches them in whatever field or depth they
            // occur, without knowing the row's shape.
            Json scoped = Json::parse(inScope(WireJson::javascript(row)));
            // The key is taken after rescoping, so it matches the new ids, and before the row is
            // moved from on the next line.
            std::string key = replicaKeyOf(scoped);
            scopedRows.emplace_back(kind, std::move(scoped), std::move(key));
        }
    }
    addReplicaRows(kCheckpoint, scopedRows);
    // The fixture's branch and pharmacy, named and priced as the seed's are.
    exec("DELETE FROM local_replica_rows WHERE kind IN ('identity.branches','identity.pharmacies')");
    addReplicaRow(kCheckpoint, "identity.branches",
                  Json{{"id", scope().branchId()}, {"pharmacy_id", scope().pharmacyId()}, {"status", "ACTIVE"},
                       {"location_type", "RETAIL_BRANCH"}, {"code", kBranchCode}, {"name", "Heliopolis"}});
    addReplicaRow(kCheckpoint, "identity.pharmacies",
                  Json{{"id", scope().pharmacyId()}, {"status", "ACTIVE"}, {"country_code", "EG"},
                       {"business_day_start_time", "06:00:00"}, {"dst_enabled", false}, {"currency_code", "EGP"},
                       {"display_name", "Tovera Pharmacy"}});
    // The payment frontend is found by its id key, as a downloaded checkpoint keys it.
    exec("DELETE FROM local_replica_rows WHERE kind='identity.terminals'");
    const Json main = terminalRow(scope().terminalId(), "MAIN", nullptr);
    addReplicaRow(kCheckpoint, "identity.terminals", main, replicaKeyOf(main));
    // The policy row has no id field, so its key is built from the branch id instead.
    addReplicaRow(kCheckpoint, "pos.branch_payment_policy",
                  Json{{"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()}, {"enabled", false},
                       {"payment_terminal_id", nullptr}, {"applied_change_id", nullptr},
                       {"effective_version", "0"}},
                  replicaKeyOf(Json{{"id", scope().branchId()}}));
    // Runs after the lots are in place, because the baselines are selected from them; a lot added
    // later would have none.
    exec("INSERT INTO stock_baselines(lot_id,quantity) SELECT json_extract(raw_json,'$.id'),"
         "json_extract(raw_json,'$.physical_on_hand_projection') FROM local_replica_rows "
         "WHERE kind='inventory.inventory_lots'");
}

std::string SellingRuntimeTest::inScope(std::string text) const {
    for (const auto& [from, to] : {std::pair{sample::kPharmacyId, scope().pharmacyId()},
                                   std::pair{sample::kBranchId, scope().branchId()},
                                   std::pair{sample::kTerminalId, scope().terminalId()}}) {
        // The search resumes behind the inserted text, so a replacement that itself contains the
        // sought id is not replaced again without end.
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

}  // namespace tovera::test
