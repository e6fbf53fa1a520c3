/*
 * Builds the quote a return is priced with, line by line from the original sale. For each returned
 * line it looks up the sold line and what earlier returns already took from it, lets ReturnMath
 * split off the new portion, and adds net and tax to the running totals. The totals are thus sums
 * of the lines already rounded, never a price worked out afresh.
 */
#include "main_runtime/returns/paid_return_quote.h"

#include "main_runtime/returns/paid_return_service.h"
#include "main_runtime/returns/return_math.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

BigInteger moneyOf(const std::string& text) { return Money(text).units(); }

}  // namespace

Json paidQuote(const Json& intent, const OriginalReturnSale& sale) {
    const Json data = sale.data();
    const Json& prior = data.at("prior_lines");
    BigInteger subtotal = 0;
    BigInteger tax = 0;
    Json lines = Json::array();
    for (const Json& returned : intent.at("lines")) {
        const std::string lineId = returned.at("original_order_line_id");
        Json line;
        // A returned line the sale does not hold leaves this null, and the reads by key below then
        // throw instead of pricing it.
        for (const Json& candidate : data.at("lines")) {
            if (candidate.at("id") == lineId) line = candidate;
        }
        // What earlier returns took from this line, or "0" for its first return. The portion needs
        // it to round cumulatively.
        const auto before = [&](const char* key) {
            return prior.contains(lineId) ? prior.at(lineId).at(key).get<std::string>() : std::string("0");
        };
        const ReturnPortion portion = ReturnMath::portion(
            line.at("line_total").get<std::string>(), line.at("sale_quantity").get<std::string>(),
            MainPaidReturnService::originalTax(line), returned.at("sale_quantity").get<std::string>(),
            before("refunded_amount"), before("returned_quantity"));
        // One line may come from several lots, so its base quantity is the sum over its
        // allocations.
        BigInteger base = 0;
        for (const Json& allocation : returned.at("allocations")) {
            base += Quantity(allocation.at("base_unit_quantity").get<std::string>()).units();
        }
        lines.push_back(Json{{"id", returned.at("id")},
                             {"original_order_line_id", lineId},
                             {"sale_quantity", returned.at("sale_quantity")},
                             {"base_unit_quantity", Quantity::fromUnits(base).toWire()},
                             {"unit_price_snapshot", line.at("unit_price_snapshot")},
                             {"discount_snapshot", line.at("discount_snapshot")},
                             {"tax_snapshot", line.at("tax_snapshot")},
                             {"line_total", portion.gross},
                             {"tax_total", portion.tax},
                             {"subtotal", portion.net}});
        subtotal += moneyOf(portion.net);
        tax += moneyOf(portion.tax);
    }
    return Json{{"subtotal", moneyText(subtotal)},
                {"tax_total", moneyText(tax)},
                {"grand_total", moneyText(subtotal + tax)},
                {"lines", lines},
                {"state_fingerprint", std::string(64, 'a')}};
}

}  // namespace tovera::test
