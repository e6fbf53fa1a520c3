/*
 * Builds a draft for the first line of a sale by walking the lot allocations in order and taking
 * from each what earlier returns left there. It does not match allocations to lines, so the sale
 * must have just one line.
 */
#include "main_runtime/returns/return_drafts.h"

#include <algorithm>
#include <vector>

#include "main_runtime/returns/original_return_sale.h"
#include "main_runtime/sample_commands.h"
#include "protocol/core/exact_values.h"

namespace tovera::test {

ReturnDraft returnDraftOf(const OriginalReturnSale& sale, const std::string& quantity, std::optional<Json> note) {
    const Json data = sale.data();
    const std::string lineId = data.at("lines").at(0).at("id");
    // Each allocation gives back as many boxes as it still holds, in order, until the quantity is met.
    BigInteger left = Quantity(quantity).units();
    const BigInteger conversion =
        Quantity(data.at("lines").at(0).at("conversion_factor_snapshot").get<std::string>()).units();
    std::vector<ReturnDraftPortion> portions;
    for (const Json& allocation : data.at("allocations")) {
        if (left == 0) break;
        const std::string id = allocation.at("id");
        BigInteger held = Quantity(allocation.at("base_unit_quantity").get<std::string>()).units();
        if (data.at("prior_allocations").contains(id)) {
            held -= Quantity(data.at("prior_allocations").at(id).get<std::string>()).units();
        }
        // Base units back to boxes, rounded down: 6000000 x 1000000 / 3000000 = 2000000, two
        // boxes.
        const BigInteger boxes = std::min(left, BigInteger(held * 1000000 / conversion));
        // A lot already given back in full adds no portion.
        if (boxes <= 0) continue;
        portions.push_back({lineId, id, Quantity::fromUnits(boxes).toWire()});
        left -= boxes;
    }
    // If the lots hold less than was asked, the draft covers only what they hold, without an
    // error.
    return ReturnDraft(false, sale.orderId(), testUuid(990), std::move(portions), std::move(note));
}

}  // namespace tovera::test
