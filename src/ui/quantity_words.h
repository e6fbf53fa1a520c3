#pragma once

#include <QString>

#include <cstddef>
#include <optional>

namespace tovera {

// What is wrong with a quantity as typed, in words: blank, 0 or below, written
// as a power of ten ("1e9"), not in digits, or with more digits than a
// quantity holds before or after its point. None for a plain decimal above 0
// within those digits, and for 0 when `zero` takes it (a line set to 0 goes).
struct QuantityTyping {
    bool zero = false;
    std::size_t integerDigits = 14;
    std::size_t fractionDigits = 6;
};
std::optional<QString> quantityRefusal(const QString& typed, const QuantityTyping& typing = {});

}  // namespace tovera
