#pragma once

#include <optional>
#include <string>

#include "support/fake_accounting_answers.h"

namespace tovera::test {

class FakeSupplierBooks;

// What the supplier reports say, worked out from the books on their `today`:
// GET "/suppliers/<id>/statement", "/reports/aged-payables" and
// "/reports/bills-due". Only bills in the books count (confirmed, part paid,
// paid); a reversed payment stands with its reversal after it.
class FakeAccountingPayablesReports : public FakeAccountingFamily {
public:
    explicit FakeAccountingPayablesReports(FakeSupplierBooks& books) : books_(books) {}

    // The statement covers this day to today; earlier lines are brought forward.
    void setStatementFrom(std::string day) { statementFrom_ = std::move(day); }
    // A line on the supplier accounts that is no bill, payment or credit note.
    void setLedgerDifference(std::string difference) { ledgerDifference_ = std::move(difference); }
    // How far the bills-due report reaches when the request names no day.
    static constexpr int kHorizonDays = 14;

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

private:
    FakeAnswer statement(const std::string& supplierId) const;
    FakeAnswer aged(const RecordedRequest& request) const;
    FakeAnswer billsDue(const RecordedRequest& request) const;

    FakeSupplierBooks& books_;
    std::optional<std::string> statementFrom_;
    std::string ledgerDifference_ = "0.0000";
};

}  // namespace tovera::test
