#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "support/fake_accounting_answers.h"
#include "support/fake_accounting_reports.h"

namespace tovera::test {

class FakeAccountingCompanies;
class FakeAccountingSettings;
class FakeSupplierBooks;
class SeededBooks;

// The seeded pharmacy's tax and operational reports, worked out from the one
// set of books and from the families beside it: GET "/home" with its VAT card
// the return of the card's month, "/reports/vat-return",
// "/reports/withholding", "/audit", "/reports/insurance-claims",
// "/reports/write-offs", "/reports/cash-drawer" and
// "/reports/inventory-vs-books". What the books do not hold is not made up:
// a report of nothing has no rows and its totals are zero.
class SeededBookReports : public FakeAccountingFamily {
public:
    // Boxes of a lot on hand, each at its cost.
    struct StockLot {
        std::string branchId;
        int boxes = 0;
        BigInteger cost = 0;
    };

    SeededBookReports(const SeededBooks& books, const FakeAccountingSettings& settings, const FakeAccountingCompanies& companies,
                      const FakeSupplierBooks& suppliers)
        : books_(books), settings_(settings), companies_(companies), suppliers_(suppliers) {}

    void setStock(std::vector<StockLot> lots) { stock_ = std::move(lots); }
    // The lots of the books' branch on hand, at their cost, less what was sold from them since.
    BigInteger stockAtCost() const;
    // A sale took lots of this cost out of stock.
    void takeFromStock(const BigInteger& cost) { soldFromStock_ += cost; }

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

    // The month of "month" (its first day; else last month): output VAT against 2110, deductible
    // VAT against 1160; nothing is due while the settings are not VAT-registered in the month.
    Json vatReturn(const ReportQuery& query) const;
    // Each supplier's payments of the period with tax withheld, a reversal on a row of its own,
    // checked against 2140.
    Json withholding(const ReportQuery& query) const;
    // Every posted entry as the change that posted it, by whoever made it, newest first, narrowed by
    // "from", "to", "userId" and "targetType" and paged by "page" and "pageSize".
    Json auditTrail(const ReportQuery& query) const;
    // Each company's claims of the months of the period, with what its payments settled.
    Json insuranceClaims(const ReportQuery& query) const;
    Json writeOffs(const ReportQuery& query) const;
    // The drawer's days of the period from its entries; a sales day with cash and no count is "no count".
    Json cashDrawer(const ReportQuery& query) const;
    // The lots on hand at their cost against 1200 on "asOf"; a day before today has no difference.
    Json inventoryVsBooks(const ReportQuery& query) const;

private:
    struct Period {
        std::string from;
        std::string to;
    };
    Period periodOf(const ReportQuery& query) const;
    // Whether the query names another branch than the books'.
    bool otherBranch(const ReportQuery& query) const;

    const SeededBooks& books_;
    const FakeAccountingSettings& settings_;
    const FakeAccountingCompanies& companies_;
    const FakeSupplierBooks& suppliers_;
    std::vector<StockLot> stock_;
    BigInteger soldFromStock_ = 0;
};

}  // namespace tovera::test
