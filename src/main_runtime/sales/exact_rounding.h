#pragma once

#include "protocol/core/exact_values.h"

// The rounding rules of the sale, credit and insurance arithmetic, each in one
// place: every figure that is divided and rounded goes through one of these.
namespace tovera {

// numerator / denominator (denominator > 0) to a whole number, halves away
// from zero; on non-negative values this is half up.
inline BigInteger roundHalfAwayFromZero(const BigInteger& numerator, const BigInteger& denominator) {
    const BigInteger magnitude = (2 * abs(numerator) + denominator) / (2 * denominator);
    return numerator.sign() < 0 ? BigInteger(-magnitude) : magnitude;
}

// The largest whole number not above numerator / denominator (denominator > 0).
inline BigInteger floorDivide(const BigInteger& numerator, const BigInteger& denominator) {
    const BigInteger quotient = numerator / denominator;
    return BigInteger(numerator % denominator).sign() < 0 ? BigInteger(quotient - 1) : quotient;
}

}  // namespace tovera
