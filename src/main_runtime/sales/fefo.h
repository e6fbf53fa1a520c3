#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"

namespace tovera {

// One inventory lot as first-expiry-first-out allocation sees it.
class FefoLot {
public:
    struct Texts {
        std::string lotId;
        std::string stockId;
        std::optional<std::string> expiry;
        std::string receivedAt;
        std::string cost;
        std::string physical;
        std::string onHold;
        std::string quarantine;
        bool sellable = true;
        bool monthOnly = false;
    };
    // The same lot from figures already read.
    struct Values {
        std::string lotId;
        std::string stockId;
        std::optional<std::string> expiry;
        ProtocolInstant receivedAt;
        Money cost;
        Quantity physical;
        Quantity onHold;
        Quantity quarantine;
        bool sellable = true;
        bool monthOnly = false;
    };
    // "Invalid FEFO lot buckets/cost" for a negative figure or held stock above physical.
    explicit FefoLot(const Texts& texts);
    // As from texts: a figure beyond its digits fails as its text would.
    explicit FefoLot(Values values);

    const std::string& lotId() const noexcept { return lotId_; }
    const std::string& stockId() const noexcept { return stockId_; }
    const std::optional<std::string>& expiry() const noexcept { return expiry_; }
    const ProtocolInstant& receivedAt() const noexcept { return receivedAt_; }
    const Money& cost() const noexcept { return cost_; }
    const Quantity& physical() const noexcept { return physical_; }
    const Quantity& onHold() const noexcept { return onHold_; }
    const Quantity& quarantine() const noexcept { return quarantine_; }
    bool sellable() const noexcept { return sellable_; }
    bool monthOnly() const noexcept { return monthOnly_; }

    // Physical less on hold less quarantine.
    Quantity available() const;
    std::optional<std::string> sellsUntil(std::string_view date) const;
    std::optional<std::string> sellOrderDate() const;
    FefoLot withPhysical(const std::string& quantity) const;

private:
    std::string lotId_;
    std::string stockId_;
    std::optional<std::string> expiry_;
    ProtocolInstant receivedAt_;
    Money cost_;
    Quantity physical_;
    Quantity onHold_;
    Quantity quarantine_;
    bool sellable_;
    bool monthOnly_;
};

// One lot's share of an allocation.
struct FefoPortion {
    FefoLot lot;
    Quantity baseUnitQuantity;
};

// The eligible lots of the stock cannot cover the request.
class InsufficientFefoStock final : public ToveraFailure {
public:
    InsufficientFefoStock(std::string stockId, Quantity requested, Quantity available);
    const char* typeName() const noexcept override { return "InsufficientFefoStock"; }

    const std::string& stockId() const noexcept { return stockId_; }
    const Quantity& requested() const noexcept { return requested_; }
    const Quantity& available() const noexcept { return available_; }

private:
    std::string stockId_;
    Quantity requested_;
    Quantity available_;
};

class Fefo {
public:
    Fefo() = delete;

    // The base quantity from the sellable, unexpired lots of the stock with
    // free stock, earliest sell date first; all or nothing.
    static std::vector<FefoPortion> allocate(const std::vector<FefoLot>& lots, const std::string& date,
                                             const std::string& quantity, const std::string& stockId);
    // Negative when the first lot sells first.
    static int sellOrder(const FefoLot& first, const FefoLot& second);
    // Base units of a sale quantity in a packaging unit; exact at six decimals.
    static Quantity baseQuantity(const std::string& saleQuantity, const std::string& conversionFactor);
};

// The quantity of a signed count of millionths.
Quantity quantityFromQuanta(const BigInteger& count);

}  // namespace tovera
