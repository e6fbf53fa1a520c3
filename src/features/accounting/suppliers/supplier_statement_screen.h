#pragma once

#include <QCoro/QCoroTask>

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

namespace tovera {

struct AccountingSettings;
struct AgedRow;
struct SupplierTerms;
namespace suppliers {
struct StatementLine;
}

namespace accounting {
class LoadedBody;

// "Supplier statement <name> <today>", where each character a Windows file
// name cannot hold becomes a space and only the ends are trimmed.
QString statementFileName(const QString& title, const QString& today);

// The payment days typed in the terms dialog: none when they do not fit (a
// whole number from 0 to 365), else the days, themselves none for an empty
// text (no due date).
std::optional<std::optional<std::int64_t>> typedPaymentDays(const QString& typed);

// The supplier's terms in words: the payment days, then the withholding with
// the pharmacy's rate for its type when one is set.
QString termsText(const std::optional<SupplierTerms>& terms, const std::optional<AccountingSettings>& settings);

// The narration, else the document's word, then its reference, joined by " · ".
QString statementWhat(const suppliers::StatementLine& line);

// The supplier's late amounts in the ageing as a wire text; 0 without a row.
std::string overdueOf(const std::optional<AgedRow>& row);

// Changes the supplier's payment days and withholding type; true once they
// were changed, or may have been (the answer was lost), so the opener reads again.
QCoro::Task<bool> changeTermsDialog(QWidget* opener, AccountingScope scope, SupplierTerms terms);

}  // namespace accounting

// "/accounting/suppliers/s/<supplier id>": what the pharmacy owes one
// supplier, how much is late, unused credit, the payment terms, and the
// statement's running balance, in which bills and payments open their pages.
class SupplierStatementScreen : public QWidget {
    Q_OBJECT
public:
    SupplierStatementScreen(const AccountingScope& scope, const AccountingLinks& links, std::string supplierId,
                            QWidget* parent = nullptr);

private:
    void reload();

    int key_ = 0;
    accounting::LoadedBody* body_;
};

}  // namespace tovera
