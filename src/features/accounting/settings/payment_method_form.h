#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/core/json.h"

namespace tovera::settings {

struct PaymentMethodRow;

// What the change dialog of a payment method holds while it is open.
struct MethodChoice {
    std::optional<std::string> arrives;
    std::optional<std::string> bank;
    std::optional<std::string> clears;
    QString feePercent;
    QString feeFixed;
    QString days;

    static MethodChoice of(const PaymentMethodRow& method);
};

// The text, trimmed, is a finite decimal number (optional sign, exponent) or a
// "0x" hexadecimal integer.
bool readsAsNumber(const QString& text);
// Why the choice cannot be saved yet, in the language in force; none when it can.
std::optional<QString> whyNotSaved(const MethodChoice& choice);
// Every key of a change, in the order the point-of-sale service reads them.
// A fee typed with a fraction or exponent goes as its exact decimal text: the
// wire carries no floating-point numbers.
Json methodChanges(const MethodChoice& choice);

// "1 bank day", else "<n> bank days".
QString bankDays(std::int64_t count);

}  // namespace tovera::settings
