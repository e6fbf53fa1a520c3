#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/bank_statements.h"

namespace tovera::accounting {
class LoadedBody;
}

namespace tovera::banks {

// The first of today's month and today, "YYYY-MM-DD" each.
std::pair<std::string, std::string> monthSoFar(const std::string& today);
// A product category's words, or the service's name for a code it does not know.
QString categoryWords(const std::optional<std::string>& code, const std::string& name);
// How soon a method's money arrives and how it is cleared.
QString arrivesWords(const TransitMethod& method);
QString transitStatusText(const TransitStatus& status);
// The service's basis of a status with its days readable; in Arabic the status's own words.
QString transitBasis(const TransitStatus& status, const std::optional<std::string>& expectedOn);

// "Sales and money": the month's sales by product category with their
// margins, and the card and wallet money still in transit per payment
// method, with the clearing by hand of the methods without a statement.
class SalesScreen : public QWidget {
    Q_OBJECT
public:
    SalesScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

    accounting::LoadedBody* loader() const noexcept { return loader_; }

private:
    // The page in its wide or phone form.
    QWidget* page(const AccountingLinks& links, bool phone);

    AccountingScope scope_;
    accounting::LoadedBody* loader_ = nullptr;
    int reloads_ = 0;
};

}  // namespace tovera::banks
