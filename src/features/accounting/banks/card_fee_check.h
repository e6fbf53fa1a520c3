#pragma once

#include <QString>

#include <optional>

#include "protocol/core/exact_values.h"

namespace tovera {
class AccountingScope;
}

namespace tovera::banks {

// part ÷ whole as a percentage with two decimals, halves away from zero; "0.00" for a whole of 0.
QString percentOf(const BigInteger& part, const BigInteger& whole);
// amount × percent ÷ 100 in the amount's units, halves away from zero; 0 when
// the percent is not a plain non-negative decimal of at most kMaxDecimalDigits digits.
BigInteger applyPercent(const BigInteger& amount, const QString& percent);
// A percentage without its trailing zeros: "2.50" is "2.5", "3.00" is "3"; none or empty is "0".
QString trimPercent(const std::optional<QString>& percent);

// Whether the fee a card settlement implies (the ticked sales less what the
// bank paid) lies within half a percent of the sales of what the payment
// method's fee setting expects. Amounts are in 1/10,000.
class FeeCheck {
public:
    FeeCheck(const BigInteger& received, const std::optional<QString>& fixedFee, const std::optional<QString>& percent,
             const BigInteger& sales);

    const BigInteger& sales() const noexcept { return sales_; }
    const BigInteger& received() const noexcept { return received_; }
    const BigInteger& fixedFee() const noexcept { return fixedFee_; }
    const QString& percent() const noexcept { return percent_; }
    const BigInteger& fee() const noexcept { return fee_; }
    const BigInteger& expected() const noexcept { return expected_; }
    const BigInteger& allowed() const noexcept { return allowed_; }
    bool within() const noexcept { return within_; }

    QString actualPercent() const { return percentOf(fee_, sales_); }
    // "2.5%", or "1.75% + EGP 0.50 fixed" with a fixed fee.
    QString settingText(const AccountingScope& scope) const;

private:
    BigInteger sales_;
    BigInteger received_;
    BigInteger fixedFee_;
    QString percent_;
    BigInteger fee_;
    BigInteger expected_;
    BigInteger allowed_;
    bool within_;
};

}  // namespace tovera::banks
