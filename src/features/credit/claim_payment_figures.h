#pragma once

#include <QString>

#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

// Money of an insurance payment as a count of 1/10,000 units: optional
// blanks, an optional minus, digits with an optional point and decimals;
// decimals past the fourth are cut, never rounded; anything else is 0.
BigInteger creditUnits(const QString& text);
// The same of a member's text (numbers as written); a missing member is 0.
BigInteger creditUnits(const Json& object, const char* key);

// A typed amount the service may be sent: blank (standing for 0), or digits
// with at most two decimals; no sign, grouping or bare point.
bool typedAmountOk(const QString& text);
// The trimmed text, or "0" when it is blank.
QString typedOrZero(const QString& text);

// What may still be rejected on one claim line in the payment being entered:
// what it claimed, less what earlier payments rejected, less what this
// payment already picked; 0 or below leaves nothing.
BigInteger rejectRoom(const QString& claimed, const QString& rejected, const std::vector<QString>& taken);

// One claim's figures in one payment, made afresh from the texts each time.
struct ClaimPaymentFigures {
    ClaimPaymentFigures(const QString& open, QString received, const std::vector<QString>& rejected, QString withheld);

    QString received;
    QString withheld;
    BigInteger openBefore;
    BigInteger rejectedTotal;

    // Everything this payment settles: received, withheld and rejected.
    BigInteger thisPayment() const;
    // Below 0 when the payment settles more than was open.
    BigInteger openAfter() const;
    bool typedOk() const;
};

}  // namespace tovera
