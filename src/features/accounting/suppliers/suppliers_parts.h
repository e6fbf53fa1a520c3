#pragma once

#include <QString>

#include <optional>
#include <string>

#include "ui/design/tv_tone.h"

namespace tovera {
class AccountingScope;
class TextView;
struct Bill;
}  // namespace tovera

// The words the supplier pages put on a bill's due date and state and on a payment's withholding.
namespace tovera::accounting {

struct BillStatusWords {
    QString words;
    TvTone tone = TvTone::neutral;
};

// The due date with how it was set, or why the bill has none.
QString dueWithBasis(const Bill& bill);

// The state of a bill in words with its tone: the first rule that applies,
// so a paid bill on hold reads "Paid" and a held bill past due reads "On hold".
BillStatusWords billStatus(const AccountingScope& scope, const Bill& bill);

// "Supplies", "Services", "Commissions", "Mixed types", else "No withholding".
QString withholdingTypeText(const std::optional<std::string>& type);

// Why a payment withholds what it does, from the device's preview or the
// service's basis alike: `base` and `floor` are amount texts, `rate` a fraction.
QString withholdingBasisText(const AccountingScope& scope, const std::string& base,
                             const std::optional<std::string>& floor, const std::optional<std::string>& rate,
                             const std::string& reason, const std::optional<std::string>& type);

// A small muted line, and one in the error tone, under what precedes them.
TextView* noteLine(const QString& text, const QString& key = {});
TextView* errorLine(const QString& text, const QString& key = {});

}  // namespace tovera::accounting
