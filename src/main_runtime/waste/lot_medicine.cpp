#include "main_runtime/waste/lot_medicine.h"

#include "main_runtime/waste/write_off_log.h"
#include "protocol/core/members.h"

namespace tovera {

const LotMedicine::Named& LotMedicine::of(const Json* lotRow) {
    const auto named = [&] {
        const std::optional<Json> row = lotRow ? std::optional<Json>(*lotRow) : std::nullopt;
        return Named{WriteOffLog::medicine(snapshot_, row), WriteOffLog::batchNumberOf(snapshot_, row)};
    };
    const std::string* stock = lotRow ? textMember(*lotRow, "branch_batch_stock_id") : nullptr;
    if (stock == nullptr) {
        if (!unstocked_) unstocked_.emplace(named());
        return *unstocked_;
    }
    if (const auto found = byStock_.find(*stock); found != byStock_.end()) return found->second;
    return byStock_.emplace(*stock, named()).first->second;
}

}  // namespace tovera
