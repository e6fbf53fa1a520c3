#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovera {

// What a receiving report covers.
enum class ReceivingSource { supplier, transfer };

// "SUPPLIER" or "TRANSFER".
std::string_view wireText(ReceivingSource source);

// The reports a signed-in user may open.
enum class UserReport { sales, profitability, transfers, receiving, expiration, lotDiscounts, loyalty };

// The section key that opens the report ("report_sales", ...).
std::string_view sectionKey(UserReport report);
// The report's resource under "/api/v1/reports/" ("sales", "stock-transfers", ...).
std::string_view reportResource(UserReport report);

// What the user chose on a report page.
class ReportFilters {
public:
    // Refuses, in this order: a branch identifier that is not a UUID ("Expected UUID id"),
    // a period day that is not a calendar date, a period that ends before its first day
    // ("A period ends on or after its first day") and no branch ("Choose a branch").
    ReportFilters(std::vector<std::string> branchIds, std::string from, std::string to,
                  std::optional<std::string> category, std::optional<std::string> supplierId,
                  ReceivingSource source);

    const std::vector<std::string>& branchIds() const noexcept { return branchIds_; }
    const std::string& from() const noexcept { return from_; }
    const std::string& to() const noexcept { return to_; }
    const std::optional<std::string>& category() const noexcept { return category_; }
    const std::optional<std::string>& supplierId() const noexcept { return supplierId_; }
    ReceivingSource source() const noexcept { return source_; }

    // The query text of the report's request, every value percent-encoded.
    std::string query(UserReport report, std::string_view pharmacyId,
                      const std::optional<std::string>& productId) const;

private:
    std::vector<std::string> branchIds_;
    std::string from_;
    std::string to_;
    std::optional<std::string> category_;
    std::optional<std::string> supplierId_;
    ReceivingSource source_;
};

}  // namespace tovera
