#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "main_runtime/sales/tax_engine.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

// The tax evidence of one order line: a summary of the figures with their
// context and one entry per applied rule. Reading it never trusts the stored
// figures: the engine runs again and every figure must agree.
class TaxSnapshot {
public:
    // The entries of a fresh result, proven by reading them back.
    static TaxSnapshot encode(const TaxLineResult& result, const Json& context);

    // Nothing for legacy evidence (no versioned entry); the anchors are the
    // owning line's line total, sale quantity and unit price.
    static std::optional<TaxSnapshot> decode(const Json& entries, std::string_view lineTotal,
                                             std::string_view saleQuantity, std::string_view unitPrice);
    // The same reading, where entries written as those `known` read are
    // already read: they read the same, so only the anchors are checked again.
    static std::optional<TaxSnapshot> decode(const Json& entries, std::string_view lineTotal,
                                             std::string_view saleQuantity, std::string_view unitPrice,
                                             const TaxSnapshot* known);

    // Written when asked for: what the entries read back as, written again, is their text.
    std::string text() const;
    const TaxLineResult& result() const noexcept { return result_; }
    // The entries as read, handed out as a fresh copy.
    Json toJson() const { return read_; }
    // The figures of the same line had it no discount: what its discount took
    // off the line total, taxes and all.
    TaxLineResult withoutDiscount() const;

private:
    TaxSnapshot(Json read, TaxLineResult result) : read_(std::move(read)), result_(std::move(result)) {}
    // The reading of entries that are what their writer's text reads back as.
    static std::optional<TaxSnapshot> proven(Json entries, std::string_view lineTotal, std::string_view saleQuantity,
                                             std::string_view unitPrice);

    Json read_;
    TaxLineResult result_;
};

// UTC to the microsecond with six fraction digits: 2024-03-01T08:00:00.500000Z.
std::string canonicalTaxInstant(const ProtocolInstant& instant);

}  // namespace tovera
