/*
 * Decides which inventory lots a sale takes, earliest sell date first, and how much of each. A
 * FefoLot is checked once when built, so the allocation can rely on non-negative figures and on
 * held stock within physical. Fefo::allocate gives each lot a comparison key, keeps the keys of
 * lots that may be sold, checks that their total covers the request and only then sorts and
 * splits. Quantities are compared and summed as whole millionths, so no step rounds. Bad input
 * ends in a FormatException, a shortage in InsufficientFefoStock.
 */
#include "main_runtime/sales/fefo.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "protocol/core/business_days.h"
#include "protocol/core/shapes.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/receiving/lot_expiry.h"

namespace tovera {

namespace {

// The until date itself already counts as expired: a lot that sells until 2030-05-10 is refused on
// 2030-05-10 and taken on 2030-05-09. A lot for which sellsUntil gives no date is not expired.
bool expiredOn(const FefoLot& lot, const std::string& date) {
    const auto until = lot.sellsUntil(date);
    return until && compareUtf16(*until, date) <= 0;
}

// A figure read from anything but its text still keeps to its kind's digits.
template <typename Decimal>
Decimal withinDigits(Decimal value) {
    // The limit applies to the scaled whole number, so kDigits counts the decimal places too.
    static const BigInteger limit = boost::multiprecision::pow(BigInteger(10), Decimal::kDigits);
    if (boost::multiprecision::abs(value.units()) >= limit) throw FormatException("Excess decimal precision");
    return value;
}

}  // namespace

FefoLot::FefoLot(const Texts& texts)
    : FefoLot(Values{.lotId = texts.lotId,
                     .stockId = texts.stockId,
                     .expiry = texts.expiry,
                     .receivedAt = ProtocolInstant::parseResponse(texts.receivedAt),
                     .cost = Money(texts.cost),
                     .physical = Quantity(texts.physical),
                     .onHold = Quantity(texts.onHold),
                     .quarantine = Quantity(texts.quarantine),
                     .sellable = texts.sellable,
                     .monthOnly = texts.monthOnly}) {}

// The figures pass withinDigits while the members are initialized, so an oversized figure fails
// before the ids, expiry or buckets are looked at.
FefoLot::FefoLot(Values values)
    : lotId_(std::move(values.lotId)), stockId_(std::move(values.stockId)), expiry_(std::move(values.expiry)),
      receivedAt_(std::move(values.receivedAt)), cost_(withinDigits(std::move(values.cost))),
      physical_(withinDigits(std::move(values.physical))), onHold_(withinDigits(std::move(values.onHold))),
      quarantine_(withinDigits(std::move(values.quarantine))), sellable_(values.sellable),
      monthOnly_(values.monthOnly) {
    requireUuidId(lotId_);
    requireUuidId(stockId_);
    if (expiry_) {
        // Called only for its failure on a malformed date; the result is dropped.
        calendarDate(*expiry_);
    }
    // Holds the invariant that available() is never negative: physical 10 with 4 on hold and 7 in
    // quarantine is refused, since 11 is above 10.
    const bool valid = cost_.units().sign() >= 0 && physical_.units().sign() >= 0 && onHold_.units().sign() >= 0 &&
                       quarantine_.units().sign() >= 0 && onHold_.units() + quarantine_.units() <= physical_.units();
    if (!valid) {
        throw FormatException("Invalid FEFO lot buckets/cost");
    }
}

Quantity FefoLot::available() const {
    return Quantity::fromUnits(physical_.units() - onHold_.units() - quarantine_.units());
}

std::optional<std::string> FefoLot::sellsUntil(std::string_view date) const {
    return LotExpiry::sellsUntil(expiry_, monthOnly_, date);
}

std::optional<std::string> FefoLot::sellOrderDate() const { return LotExpiry::sellOrderDate(expiry_, monthOnly_); }

// Builds the copy through the checking constructor, so a new physical quantity below what is on
// hold and in quarantine throws.
FefoLot FefoLot::withPhysical(const std::string& quantity) const {
    return FefoLot(Values{lotId_, stockId_, expiry_, receivedAt_, cost_, Quantity(quantity), onHold_, quarantine_,
                          sellable_, monthOnly_});
}

InsufficientFefoStock::InsufficientFefoStock(std::string stockId, Quantity requested, Quantity available)
    : ToveraFailure("InsufficientFefoStock"), stockId_(std::move(stockId)), requested_(std::move(requested)),
      available_(std::move(available)) {}

namespace {

// What the sell order compares, worked out once per lot: the sell date as
// YYYYMMDD (a lot without one after every date), the receipt in microseconds
// and the lower-case id, which is ASCII, so byte order is code-unit order.
struct SellKey {
    // Not owned: the lot must outlive the key and stay at its place.
    const FefoLot* lot;
    int date;
    std::int64_t received;
    std::string lowerId;
};

SellKey sellKeyOf(const FefoLot& lot) {
    const auto date = lot.sellOrderDate();
    // Reads fixed places of a YYYY-MM-DD text: 2030-05-31 becomes 2030 * 10000 + 5 * 100 + 31 =
    // 20300531, so comparing numbers compares dates.
    const int packed = date ? asciiDigitsValue(date->substr(0, 4)) * 10000 + asciiDigitsValue(date->substr(5, 2)) * 100 +
                                  asciiDigitsValue(date->substr(8, 2))
                            : std::numeric_limits<int>::max();
    return {&lot, packed, lot.receivedAt().microseconds(), lowerAscii(lot.lotId())};
}

// Sell date first, then the earlier receipt, then the id, so two lots tie only when their ids are
// equal apart from letter case.
int compareSellKeys(const SellKey& first, const SellKey& second) {
    if (first.date != second.date) {
        return first.date < second.date ? -1 : 1;
    }
    if (first.received != second.received) {
        return first.received < second.received ? -1 : 1;
    }
    return first.lowerId.compare(second.lowerId);
}

}  // namespace

int Fefo::sellOrder(const FefoLot& first, const FefoLot& second) {
    return compareSellKeys(sellKeyOf(first), sellKeyOf(second));
}

std::vector<FefoPortion> Fefo::allocate(const std::vector<FefoLot>& lots, const std::string& date,
                                        const std::string& quantity, const std::string& stockId) {
    requireUuidId(stockId);
    calendarDate(date);
    const Quantity requested(quantity);
    if (requested.units().sign() <= 0) {
        throw FormatException("Approval amount must be positive");
    }
    std::vector<SellKey> keys;
    keys.reserve(lots.size());
    std::unordered_set<std::string> ids;
    ids.reserve(lots.size());
    // Covers every lot given, those of other stocks and unsellable ones included: an id repeated
    // in another letter case still fails the whole call.
    for (const FefoLot& lot : lots) {
        keys.push_back(sellKeyOf(lot));
        if (!ids.insert(keys.back().lowerId).second) {
            throw FormatException("Duplicate FEFO lot identity");
        }
    }
    std::vector<SellKey> eligible;
    BigInteger free = 0;
    for (SellKey& key : keys) {
        const FefoLot& lot = *key.lot;
        const BigInteger available = lot.available().units();
        if (lot.stockId() == stockId && lot.sellable() && !expiredOn(lot, date) && available.sign() > 0) {
            free += available;
            eligible.push_back(std::move(key));
        }
    }
    // Checked before any portion is made; from here on the eligible lots are known to cover the
    // request, so the loop below always brings remaining to zero.
    if (free < requested.units()) {
        throw InsufficientFefoStock(stockId, requested, Quantity::fromUnits(free));
    }
    // std::sort does not keep the order of equals, but the ids are distinct by now, so the result
    // does not depend on the order of the input.
    std::sort(eligible.begin(), eligible.end(),
              [](const SellKey& left, const SellKey& right) { return compareSellKeys(left, right) < 0; });
    std::vector<FefoPortion> portions;
    BigInteger remaining = requested.units();
    for (const SellKey& key : eligible) {
        if (remaining.is_zero()) {
            break;
        }
        const BigInteger available = key.lot->available().units();
        // With 3 and 5 free and 4 requested, the first lot gives 3 and the second 1.
        const BigInteger taken = remaining < available ? remaining : available;
        portions.push_back({*key.lot, Quantity::fromUnits(taken)});
        remaining -= taken;
    }
    return portions;
}

Quantity Fefo::baseQuantity(const std::string& saleQuantity, const std::string& conversionFactor) {
    const Quantity sale(saleQuantity);
    const Quantity factor(conversionFactor);
    // Both factors are in millionths, so the product is in millionths of millionths and one
    // division by 1000000 brings it back. 2 times 12.5 is 2000000 * 12500000, which gives
    // 25000000, or 25. 0.000001 times 0.5 leaves a remainder of 500000 and is refused.
    const BigInteger product = sale.units() * factor.units();
    if (sale.units().sign() <= 0 || factor.units().sign() <= 0 || !BigInteger(product % 1000000).is_zero()) {
        throw FormatException("Sale conversion must be exact at six decimals");
    }
    return Quantity::fromUnits(product / 1000000);
}

// Goes through the wire text so that the count meets the same checks as a quantity read from text.
Quantity quantityFromQuanta(const BigInteger& count) { return Quantity(Quantity::fromUnits(count).toWire()); }

}  // namespace tovera
