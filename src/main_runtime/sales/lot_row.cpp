#include "main_runtime/sales/lot_row.h"

#include <optional>

#include "main_runtime/sales/flat_rows.h"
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

std::size_t indexOf(LotRow::Member member) { return static_cast<std::size_t>(member); }

}  // namespace

LotRow LotRow::of(const Json& row) {
    LotRow lot;
    for (std::size_t member = 0; member < kMembers; ++member) lot.members_[member] = findMember(row, kKeys[member]);
    return lot;
}

LotRow LotRow::fromText(std::string_view text) {
    LotRow lot;
    // A repeated key is written over, so that its last value is kept as the decoding keeps it.
    const bool flat = walkFlatRow(text, [&lot](std::string_view key, const FlatValue& value) {
        if (const std::optional<std::size_t> member = memberOfKey(key)) lot.keep(*member, value.json());
        return true;
    });
    if (flat) return lot;
    const Json row = decodedRow(text);
    LotRow decoded;
    for (std::size_t member = 0; member < kMembers; ++member) {
        if (const Json* value = findMember(row, kKeys[member])) decoded.keep(member, *value);
    }
    return decoded;
}

LotRow LotRow::overlaid(const Json& projection) const {
    LotRow lot;
    lot.members_ = members_;
    for (const auto& [key, value] : projection.items()) {
        if (const std::optional<std::size_t> member = memberOfKey(key)) lot.keep(*member, value);
    }
    return lot;
}

const Json* LotRow::find(Member member) const { return members_[indexOf(member)]; }

const std::string& LotRow::text(Member member) const { return stringValue(find(member), kKeys[indexOf(member)]); }

const std::string* LotRow::textOrNull(Member member) const {
    const Json* value = find(member);
    return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

LotExpiry::Members LotRow::expiry() const {
    return {find(Member::effectiveExpiryDate), find(Member::expiryPrecision), find(Member::originalExpiryValue)};
}

void LotRow::keep(std::size_t member, Json value) {
    if (!kept_) kept_ = std::make_unique<std::array<Json, kMembers>>();
    Json& kept = (*kept_)[member];
    kept = std::move(value);
    members_[member] = &kept;
}

std::string groupKeyOf(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace tovera
