#pragma once

#include <string>
#include <string_view>

// The arithmetic of a supplier invoice line with free bonus packs. Inputs are
// plain non-negative decimal texts; results are exact decimal texts.
namespace tovera {

// paid + bonus, with six fraction digits.
std::string receiptReceivedQuantity(std::string_view bonusQuantity, std::string_view paidQuantity);

// paid x cost, rounded half up to four fraction digits.
std::string receiptPaidAmount(std::string_view paidQuantity, std::string_view paidCost);

// The cost of one base unit once the bonus is spread over every unit received:
// paid x cost / ((paid + bonus) x unit size), rounded half up to four fraction digits.
std::string receiptUnitCost(std::string_view bonusQuantity, std::string_view unitSize,
                            std::string_view paidQuantity, std::string_view paidCost);

}  // namespace tovera
