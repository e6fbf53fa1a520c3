/*
 * Records a lot's new discount in the seed for later setups, then appends the same percent and
 * version to the branch's feed and hints the Main to read it.
 */
#include "local_cloud/local_lot_discounts.h"

#include <algorithm>

#include "support/fake_branch_service.h"
#include "support/seeded_main_database.h"

namespace tovera::local {

std::int64_t LocalLotDiscounts::change(const std::string& stockId, const Json& percent) {
    std::string version;
    installed_.change([&](test::SaleCatalogueRecords& records) {
        std::vector<Json>& rows = records.kinds["inventory.lot_discounts"];
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&stockId](const Json& each) { return each.at("branch_batch_stock_id") == stockId; });
        if (row == rows.end()) {
            // A lot without a row starts at version 0, so its first change carries 1; a row at 4
            // goes to 5.
            rows.push_back({{"branch_batch_stock_id", stockId}, {"percent", nullptr}, {"version", "0"}});
            row = std::prev(rows.end());
        }
        version = std::to_string(std::stoll(row->at("version").get<std::string>()) + 1);
        (*row)["percent"] = percent;
        (*row)["version"] = version;
    });
    // The counter rises before use, giving each change from this object its own number, the first
    // 0x2001.
    const std::string id = test::countedId(5, 0x2000 + ++changes_);
    const Json payload{{"id", id}, {"branch_batch_stock_id", stockId}, {"new_percent", percent}, {"version", version}};
    const std::int64_t revision = branch_.appendChange(
        {{"entity_type", "LOT_DISCOUNT_CHANGE"}, {"entity_id", id}, {"schema_version", "1"}, {"payload", payload}}, id);
    branch_.hint("SYNC_CHANGES");
    return revision;
}

}  // namespace tovera::local
