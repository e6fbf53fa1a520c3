#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "protocol/accounting/settings_choices.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {
struct OpeningPreview;
}

// The opening balances as the form works them out before posting, in units
// of 1/10,000; the service does the binding sums.
namespace tovera::settings {

// What the pharmacy owed one supplier on the start day: one opening bill.
struct Owed {
    SupplierChoice supplier;
    // Trimmed, without ",", at most 15 digits and four decimals.
    QString amount;
    QString billDate;
    // Empty when none was typed.
    QString invoiceNumber;
};

// What was typed on the form: one text per money account of the preview, in its order.
struct OpeningTyped {
    std::vector<QString> cash;
    std::vector<Owed> owed;
    QString capital;
};

// A typed amount's units: 0 when empty, none when it does not read (a minus only when signed).
std::optional<BigInteger> typedUnits(const QString& text, bool allowMinus);
// Wire text with four decimals, cut to two when the last two are zeros.
QString plainUnits(const BigInteger& units);

struct OpeningFigures {
    BigInteger cashTotal;
    BigInteger owedToUs;
    BigInteger owedTotal;
    BigInteger pointsOwed;
    // What capital and retained earnings share between them.
    BigInteger balancing;
    BigInteger owned;
    BigInteger owed;
    // None while the capital text is empty or does not read.
    std::optional<BigInteger> capital;
    BigInteger capitalShown;
    BigInteger rest;
};

OpeningFigures openingFigures(const OpeningPreview& preview, const OpeningTyped& typed);

// Why posting is not possible, the first reason that applies, or none.
std::optional<QString> whyNotPost(const OpeningPreview& preview, const OpeningTyped& typed, bool canSetup);

// The posting: the cash typed (empty ones left out), the suppliers in the order added, the capital and the attempt.
Json openingBody(const OpeningPreview& preview, const OpeningTyped& typed);

}  // namespace tovera::settings
