#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/json.h"
#include "protocol/receiving/lot_expiry.h"

namespace tovera {

// The members of a stored lot row that its sale lot is built from, each as
// decoding the whole row gives it (of a repeated key, the last value), without
// the members no lot reads. A row read from a decoded one refers into it. A row
// read from a stored text keeps its texts as they are and makes a member's JSON
// only when it is asked for, so a row is read on one thread at a time.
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

    LotRow() = default;

    // Refers into `row`, which outlives it.
    static LotRow of(const Json& row);
    // The row of a stored text, read straight from it while it is a flat row; else decoded
    // with decodedRow, which also gives its failures.
    static LotRow fromText(std::string_view text);
    // The same for a flat row that names its id and its stock once at most, which a reader taking a
    // repeated key's first value (as SQLite's json_extract does) reads alike; else none.
    static std::optional<LotRow> fromPlainText(std::string_view text);

    // The row with a newer projection's members written over its own; refers into this row.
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

    // What the row holds itself, where its members point; one block, which a move leaves in place.
    struct Kept {
        std::array<std::string, kMembers> texts;
        // Members that are no text, and the JSON of texts once asked for.
        std::array<Json, kMembers> values;
    };

    // The row of a flat text, noting whether its id or its stock is repeated; none for any other text.
    static std::optional<LotRow> walked(std::string_view text, bool& idOrStockRepeated);
    Kept& kept() const;
    // Keeps the value in the row itself.
    void keep(std::size_t member, Json value);
    void keepText(std::size_t member, std::string_view text);

    // Each member is a text, or a JSON value, or absent.
    std::array<const std::string*, kMembers> texts_{};
    std::array<const Json*, kMembers> values_{};
    mutable std::unique_ptr<Kept> kept_;
};

// The key rows are grouped by: the value's text, or its JSON form.
std::string groupKeyOf(const Json& value);

}  // namespace tovera
