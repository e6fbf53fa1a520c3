#pragma once

#include <QString>

#include "ui/design/tv_tone.h"

namespace tovera {
class AccountingScope;
struct Bill;
}  // namespace tovera

// The words the supplier pages put on a bill's due date and state.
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

}  // namespace tovera::accounting
