#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>

#include "protocol/core/json.h"
#include "protocol/receiving/lot_expiry.h"

namespace tovera {

// The members of a stored lot row that its sale lot is built from, each as
// decoding the whole row gives it (of a repeated key, the last value), without
// the members no lot reads.
class LotRow {
public:
    enum class Member : std::size_t {
        id,
        stockId,
        rowVersion,
        onHold,
        quarantine,
        effectiveExpiryDate,
        expiryPrecision,
        originalExpiryValue,
        receivedAt,
        cost,
    };

    static LotRow of(const Json& row);
    // The row of a stored text, read straight from it while it is a flat row; else decoded
    // with decodedRow, which also gives its failures.
    static LotRow fromText(std::string_view text);

    // The row with a newer projection's members written over its own.
    LotRow overlaid(const Json& projection) const;

    // The member, or nullptr when the row has none.
    const Json* find(Member member) const;
    // The member's text; else "Expected string <key>", as stringField fails.
    const std::string& text(Member member) const;
    // The member's text when it is one, else nullptr.
    const std::string* textOrNull(Member member) const;
    // The row's expiry members as LotExpiry reads them.
    LotExpiry::Members expiry() const;

private:
    static constexpr std::size_t kMembers = 10;

    void set(std::size_t member, Json value);

    std::array<Json, kMembers> values_;
    std::bitset<kMembers> present_;
};

// The key rows are grouped by: the value's text, or its JSON form.
std::string groupKeyOf(const Json& value);

}  // namespace tovera
