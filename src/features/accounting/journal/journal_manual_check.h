#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"

namespace tovera {

struct AccountingPeriod;

// One row of a manual entry as typed.
struct ManualRow {
    std::optional<std::string> accountCode;
    // None: all branches.
    std::optional<std::string> branchId;
    QString debit;
    QString credit;
    QString memo;
};

struct ManualDraft {
    QString date;
    QString narration;
    std::vector<ManualRow> rows;
};

// What the posting rules need besides the draft.
struct ManualRules {
    const std::vector<AccountingPeriod>* periods = nullptr;
    std::string booksStart;
    std::string today;
    // A user who is not the owner and has branches must put each line on one of them.
    bool needsBranch = false;
    QString currency;
};

// The whole entry checked: the exact totals of the well-formed amounts, the
// first problem of a row, and why Post is off (or on).
struct ManualCheck {
    BigInteger debits = 0;
    BigInteger credits = 0;
    bool balanced = false;
    std::optional<QString> lineProblem;
    QString why;
    bool postable = false;
};

ManualCheck checkManualEntry(const ManualDraft& draft, const ManualRules& rules);

}  // namespace tovera
