#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/suppliers/suppliers_parts.h"

namespace tovera {

struct CreditNote;

namespace accounting {
class LoadedBody;
}

// "/accounting/suppliers/credit-notes": what suppliers owe back, from their
// returns and our advances, with a selected note to use on a payment or to
// record a refund of. The selection is an id and outlives the reloads.
class CreditNotesTab : public QWidget {
    Q_OBJECT
public:
    CreditNotesTab(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent = nullptr);

    // "Advance payment <ref>" or "Supplier return <ref>".
    static QString from(const CreditNote& note);
    static accounting::BillStatusWords status(const CreditNote& note);

private:
    QCoro::Task<void> refund(CreditNote note);

    AccountingScope scope_;
    AccountingLinks links_;
    std::optional<std::string> selected_;
    int key_ = 0;
    accounting::LoadedBody* loader_;
};

}  // namespace tovera
