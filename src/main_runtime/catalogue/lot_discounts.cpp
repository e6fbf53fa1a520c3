/*
 * Checks the lot discounts carried by rows, picks the one in force for each branch stock id and
 * works out its amount. The two checkers throw FormatException or hand back their own argument, so
 * the returned reference lives only as long as what was passed in. Choosing the current discounts
 * runs neither checker.
 */
#include "main_runtime/catalogue/lot_discounts.h"

#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// ^[0-9]{1,2}(\.[0-9]{1,2})?$
bool hasPercentShape(std::string_view text) {
    return matchDecimal(text, {.integerDigits = 2, .fractionDigits = 2}).has_value();
}

// A text version is parsed as it stands, another JSON value through its JavaScript text, so both
// forms can be compared.
ProtocolInt64 versionOf(const Json& row) {
    const Json* version = findMember(row, "version");
    if (version == nullptr) {
        return ProtocolInt64::parse("");
    }
    return ProtocolInt64::parse(version->is_string() ? version->get<std::string>() : WireJson::javascript(*version));
}

}  // namespace

const Json& lotDiscountPercent(const Json& value) {
    if (value.is_null()) {
        return value;
    }
    // The shape is tested before Money reads the text. It refuses "100" for its three integer
    // digits but lets "0.00" through, which the sign test then refuses.
    if (!value.is_string() || !hasPercentShape(value.get_ref<const std::string&>()) ||
        Money(value.get_ref<const std::string&>()).units().sign() <= 0) {
        throw FormatException("Invalid lot discount percent");
    }
    return value;
}

const Json& lotDiscountRow(const Json& row) {
    if (!row.is_object() || row.size() != 3 || !row.contains("branch_batch_stock_id") || !row.contains("percent") ||
        !row.contains("version")) {
        throw FormatException("Unknown lot discount row shape");
    }
    uuidField(row, "branch_batch_stock_id");
    lotDiscountPercent(row.at("percent"));
    int64Field(row, "version", true);
    return row;
}

std::map<std::string, std::string> currentLotDiscounts(const std::vector<Json>& replicaRows,
                                                       const std::vector<Json>& localRows) {
    // Points into the two argument vectors, which outlive this map.
    std::map<std::string, const Json*> taken;
    auto walk = [&](const std::vector<Json>& rows) {
        for (const Json& row : rows) {
            const Json* stock = findMember(row, "branch_batch_stock_id");
            const std::string key = lowerAscii(stock && stock->is_string() ? stock->get<std::string>() : "");
            auto [at, inserted] = taken.emplace(key, &row);
            // Only a strictly higher version replaces the row, so on a tie the row walked first
            // stays; that is why the replica rows are walked before the local ones.
            if (!inserted && versionOf(row).compareTo(versionOf(*at->second)) > 0) {
                at->second = &row;
            }
        }
    };
    walk(replicaRows);
    walk(localRows);
    std::map<std::string, std::string> current;
    for (const auto& [key, row] : taken) {
        const Json* percent = findMember(*row, "percent");
        // Null percents are dropped only after the newest row is chosen. Skipping them earlier
        // would bring an older percent back.
        if (percent != nullptr && percent->is_string()) {
            current.emplace(key, percent->get<std::string>());
        }
    }
    return current;
}

BigInteger lotDiscountOf(const BigInteger& amount, const std::string& percent) {
    // Money units are ten-thousandths, so the divisor is 100 x 10000. For 10.0000 at 12.5 percent:
    // 100000 x 125000 / 1000000 = 12500, which is 1.2500.
    const BigInteger discount = roundQuotient(amount * Money(percent).units(), 1000000, Rounding::halfAwayFromZero);
    return discount > amount ? amount : discount;
}

}  // namespace tovera
