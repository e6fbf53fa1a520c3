/*
 * Gives access to ten known members of a lot row, whether it comes from decoded JSON or is picked
 * straight out of its text. Each member is reached through a pointer in `texts_` or `values_`, at
 * most one of them set, and the value behind it lies either in the row's own kept storage or in an
 * object owned elsewhere. The factories fill these pointers, `overlaid` replaces some of them, and
 * the readers look at the text first and the JSON value second.
 */
#include "main_runtime/sales/lot_row.h"

#include <optional>

#include "main_runtime/sales/flat_rows.h"
#include "protocol/core/json_text.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

// The stored key of each member, in the members' order.
constexpr std::array<std::string_view, 10> kKeys{
    "id",
    "branch_batch_stock_id",
    "row_version",
    "on_hold_projection",
    "quarantine_projection",
    "effective_expiry_date",
    "expiry_precision",
    "original_expiry_value",
    "received_at",
    "unit_acquisition_cost",
};

std::optional<std::size_t> memberOfKey(std::string_view key) {
    for (std::size_t member = 0; member < kKeys.size(); ++member) {
        if (kKeys[member] == key) return member;
    }
    return std::nullopt;
}

// Used as a position in `kKeys`, so the enum and the key list must keep the same order.
std::size_t indexOf(LotRow::Member member) { return static_cast<std::size_t>(member); }

}  // namespace

// Copies no values: the result points into `row`, which must outlive it and stay unchanged.
LotRow LotRow::of(const Json& row) {
    LotRow lot;
    for (std::size_t member = 0; member < kMembers; ++member) lot.values_[member] = findMember(row, kKeys[member]);
    return lot;
}

std::optional<LotRow> LotRow::walked(std::string_view text, bool& idOrStockRepeated) {
    LotRow lot;
    idOrStockRepeated = false;
    // A repeated key is written over, so that its last value is kept as the decoding keeps it.
    const bool flat = walkFlatRow(text, [&](std::string_view key, const FlatValue& value) {
        const std::optional<std::size_t> member = memberOfKey(key);
        if (!member) return true;
        // A set pointer of either sort shows that the key came before, even if its earlier value
        // was null.
        if ((*member == indexOf(Member::id) || *member == indexOf(Member::stockId)) &&
            (lot.texts_[*member] != nullptr || lot.values_[*member] != nullptr)) {
            idOrStockRepeated = true;
        }
        if (value.kind == FlatValue::Kind::text) {
            lot.keepText(*member, value.text);
        } else {
            lot.keep(*member, value.json());
        }
        return true;
    });
    // Members gathered before the walk failed are thrown away with `lot`.
    if (!flat) return std::nullopt;
    return lot;
}

LotRow LotRow::fromText(std::string_view text) {
    bool idOrStockRepeated = false;
    // A repeated id or stock is accepted here, with its last value; fromPlainText refuses it.
    if (std::optional<LotRow> lot = walked(text, idOrStockRepeated)) return std::move(*lot);
    const Json row = decodedRow(text);
    LotRow decoded;
    for (std::size_t member = 0; member < kMembers; ++member) {
        // The value is copied, because the decoded row ends with this function.
        if (const Json* value = findMember(row, kKeys[member])) decoded.keep(member, *value);
    }
    return decoded;
}

std::optional<LotRow> LotRow::fromPlainText(std::string_view text) {
    bool idOrStockRepeated = false;
    std::optional<LotRow> lot = walked(text, idOrStockRepeated);
    if (idOrStockRepeated) return std::nullopt;
    return lot;
}

LotRow LotRow::overlaid(const Json& projection) const {
    LotRow lot;
    // Only pointers are copied, so members the projection does not replace still live where this
    // row keeps or finds them. This row must outlive the result.
    lot.texts_ = texts_;
    lot.values_ = values_;
    for (const auto& [key, value] : projection.items()) {
        // A null in the projection replaces the older value too; keys outside the ten are ignored.
        if (const std::optional<std::size_t> member = memberOfKey(key)) lot.keep(*member, value);
    }
    return lot;
}

const Json* LotRow::find(Member member) const {
    const std::size_t index = indexOf(member);
    if (const std::string* text = texts_[index]) {
        Json& made = kept().values[index];
        // The JSON form is made on first request and then reused. This writes to the row although
        // the method is const, so threads must not share a row without a lock.
        if (!made.is_string()) made = *text;
        return &made;
    }
    return values_[index];
}

const std::string& LotRow::text(Member member) const {
    if (const std::string* text = texts_[indexOf(member)]) return *text;
    return stringValue(values_[indexOf(member)], kKeys[indexOf(member)]);
}

const std::string* LotRow::textOrNull(Member member) const {
    if (const std::string* text = texts_[indexOf(member)]) return text;
    const Json* value = values_[indexOf(member)];
    return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

LotExpiry::Members LotRow::expiry() const {
    return {find(Member::effectiveExpiryDate), find(Member::expiryPrecision), find(Member::originalExpiryValue)};
}

LotRow::Kept& LotRow::kept() const {
    // The storage is a separate heap block, so pointers into it stay valid when the LotRow is
    // moved, for instance inside a growing vector.
    if (!kept_) kept_ = std::make_unique<Kept>();
    return *kept_;
}

void LotRow::keep(std::size_t member, Json value) {
    Json& stored = kept().values[member];
    stored = std::move(value);
    values_[member] = &stored;
    // Clearing the other pointer is needed because readers try the text first and would return the
    // replaced value.
    texts_[member] = nullptr;
}

void LotRow::keepText(std::size_t member, std::string_view text) {
    std::string& stored = kept().texts[member];
    stored.assign(text);
    texts_[member] = &stored;
    // The mirror of `keep`: the member now has a text and no JSON value until `find` makes one.
    values_[member] = nullptr;
}

std::string groupKeyOf(const Json& value) { return jsonValueText(value); }

}  // namespace tovera
