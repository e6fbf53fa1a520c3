#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/bills.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace accounting {

// One column of the ageing: its label and the amount of a row it shows.
struct AgedBucket {
    Words label;
    std::string AgedRow::* amount;
};

// "Not due" to "Over 90" always; "No due date" and "Credits not used" only
// when the totals row has such an amount, whatever a single row holds.
std::vector<AgedBucket> shownBuckets(const AgedPayables& report);

// The late parts of a row, "Not due" itself never one of them: each shown
// bucket after the first whose amount is not zero, as "<label>: <amount>";
// "Not due" when there is none.
QString agedLateLine(const AgedRow& row, const std::vector<AgedBucket>& buckets);

// The held bills of each supplier in report order, each as its invoice
// number (else its bill number), ": " and the hold reason.
std::map<std::string, QStringList> heldBills(const BillsDue& due);

// The as-of day a year later (29 February gives 1 March), from today when the
// day does not read: how far the bills-due read reaches for the holds.
std::string agedFar(const std::string& asOf);

}  // namespace accounting

// "/accounting/suppliers/aged": what the pharmacy owes each supplier by days
// past each bill's due date, with the bills on hold under their supplier.
// Every figure is the service's; a supplier opens its statement.
class AgedPayablesScreen : public QWidget {
    Q_OBJECT
public:
    AgedPayablesScreen(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent = nullptr);
};

}  // namespace tovera
