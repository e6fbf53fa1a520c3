/*
 * Declares the records that the stock report answers are decoded into, each created from Json by a
 * static fromJson and read through const accessors. The three families are separate: transfers
 * hold routes and lines, receiving holds products or the entries of one product, and expiration
 * holds groups, weeks and lots. ExpiryStatus ties the last family together as the key of its maps
 * and the state of each lot. Quantities stay text throughout, while money is ReportAmount. Most of
 * the transfer and receiving records hide their constructors, whereas the expiration records can
 * also be built directly.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/reports/report_amount.h"
#include "protocol/reports/report_filters.h"
#include "protocol/core/json.h"

// The answers of the stock reports: transfers between branches, goods received
// and lots that have expired or will soon. The Main builds the expiration
// records from its own stock too.
namespace tovera {

// The order matters: the number of each enumerator is its row in the status table behind wireText,
// and std::map sorts by it, so the maps below run expired, atRisk, expirySoon.
enum class ExpiryStatus { expired, atRisk, expirySoon };

// "EXPIRED", "AT_RISK", "EXPIRY_SOON".
std::string_view wireText(ExpiryStatus status);

// A quantity (text as received) and its value.
class QuantityValue {
public:
    // Reads the fields "quantity" and "value" of the object; TransferLine calls it once for each
    // of its six stages.
    static QuantityValue fromJson(const Json& object);

    const std::string& quantity() const noexcept { return quantity_; }
    ReportAmount value() const noexcept { return value_; }

private:
    // The private constructor needs both parts, so no empty QuantityValue exists. That is why
    // TransferLine has to wrap its values in optionals.
    QuantityValue(std::string quantity, ReportAmount value) : quantity_(std::move(quantity)), value_(value) {}

    std::string quantity_;
    ReportAmount value_;
};

// Approved and received value between one pair of branches. The answer's quantities for the route
// are not available here, as fromJson reads them without storing them.
class TransferRoute {
public:
    static TransferRoute fromJson(const Json& object);

    const std::string& fromBranch() const noexcept { return fromBranch_; }
    const std::string& toBranch() const noexcept { return toBranch_; }
    ReportAmount approvedValue() const noexcept { return approvedValue_; }
    ReportAmount receivedValue() const noexcept { return receivedValue_; }

private:
    TransferRoute() = default;

    std::string fromBranch_;
    std::string toBranch_;
    ReportAmount approvedValue_ = ReportAmount::zero();
    ReportAmount receivedValue_ = ReportAmount::zero();
};

// One transferred item followed from request to receipt. Branches appear as the texts of the
// answer, with no branch ids.
class TransferLine {
public:
    static TransferLine fromJson(const Json& object);

    const std::string& transferNumber() const noexcept { return transferNumber_; }
    const std::string& name() const noexcept { return name_; }
    const std::string& unitName() const noexcept { return unitName_; }
    const std::string& fromBranch() const noexcept { return fromBranch_; }
    const std::string& toBranch() const noexcept { return toBranch_; }
    // These accessors dereference without a test. They rely on fromJson setting all six optionals
    // before it returns a line; a new way of creating lines must do the same.
    const QuantityValue& requested() const noexcept { return *requested_; }
    const QuantityValue& approved() const noexcept { return *approved_; }
    const QuantityValue& received() const noexcept { return *received_; }
    const QuantityValue& onTheWay() const noexcept { return *onTheWay_; }
    const QuantityValue& returned() const noexcept { return *returned_; }
    const QuantityValue& difference() const noexcept { return *difference_; }

private:
    // Private because a line made this way has six empty optionals, on which the accessors above
    // would be undefined behaviour.
    TransferLine() = default;

    std::string transferNumber_;
    std::string name_;
    std::string unitName_;
    std::string fromBranch_;
    std::string toBranch_;
    // Optional only so that the line can be default-constructed and then filled; in a line from
    // fromJson an empty one does not occur.
    std::optional<QuantityValue> requested_;
    std::optional<QuantityValue> approved_;
    std::optional<QuantityValue> received_;
    std::optional<QuantityValue> onTheWay_;
    std::optional<QuantityValue> returned_;
    std::optional<QuantityValue> difference_;
};

// Totals come from the answer's "totals" object and are not recomputed from routes or lines.
class TransfersReport {
public:
    static TransfersReport fromJson(const Json& answer);

    ReportAmount approvedValue() const noexcept { return approvedValue_; }
    ReportAmount receivedValue() const noexcept { return receivedValue_; }
    // The difference as the answer gives it, so no subtraction is done here and its sign is that
    // of the answer.
    ReportAmount differenceValue() const noexcept { return differenceValue_; }
    const std::vector<TransferRoute>& routes() const noexcept { return routes_; }
    const std::vector<TransferLine>& lines() const noexcept { return lines_; }

private:
    TransfersReport() = default;

    ReportAmount approvedValue_ = ReportAmount::zero();
    ReportAmount receivedValue_ = ReportAmount::zero();
    ReportAmount differenceValue_ = ReportAmount::zero();
    std::vector<TransferRoute> routes_;
    std::vector<TransferLine> lines_;
};

// One product's receipts taken together; the single receipts of a product are in ReceivingEntries.
class ReceivedProduct {
public:
    static ReceivedProduct fromJson(const Json& object);

    const std::string& productId() const noexcept { return productId_; }
    const std::string& name() const noexcept { return name_; }
    const std::string& unitName() const noexcept { return unitName_; }
    const std::string& category() const noexcept { return category_; }
    const std::string& quantity() const noexcept { return quantity_; }
    ReportAmount averageCost() const noexcept { return averageCost_; }
    ReportAmount totalValue() const noexcept { return totalValue_; }

private:
    ReceivedProduct() = default;

    std::string productId_;
    std::string name_;
    std::string unitName_;
    std::string category_;
    std::string quantity_;
    ReportAmount averageCost_ = ReportAmount::zero();
    ReportAmount totalValue_ = ReportAmount::zero();
};

// The figures of one receiving source, with the totals taken from the answer's "totals" object and
// the products listed beneath.
class ReceivingReport {
public:
    static ReceivingReport fromJson(const Json& answer);

    ReceivingSource source() const noexcept { return source_; }
    ReportAmount totalValue() const noexcept { return totalValue_; }
    ReportAmount averageCost() const noexcept { return averageCost_; }
    const std::vector<ReceivedProduct>& products() const noexcept { return products_; }

private:
    ReceivingReport() = default;

    // The starting value, replaced during the decode. Supplier is also the result for any source
    // text other than "TRANSFER".
    ReceivingSource source_ = ReceivingSource::supplier;
    ReportAmount totalValue_ = ReportAmount::zero();
    ReportAmount averageCost_ = ReportAmount::zero();
    std::vector<ReceivedProduct> products_;
};

// One receipt of a product. Unit cost and total cost are separate fields of the answer, so the
// total is not unit cost times quantity worked out here.
class ReceivingEntry {
public:
    static ReceivingEntry fromJson(const Json& object);

    const std::string& reference() const noexcept { return reference_; }
    const std::string& date() const noexcept { return date_; }
    const std::string& receivedBy() const noexcept { return receivedBy_; }
    // The supplier or the sending branch.
    const std::string& fromName() const noexcept { return fromName_; }
    const std::string& unitName() const noexcept { return unitName_; }
    const std::string& quantity() const noexcept { return quantity_; }
    ReportAmount unitCost() const noexcept { return unitCost_; }
    ReportAmount totalCost() const noexcept { return totalCost_; }

private:
    ReceivingEntry() = default;

    std::string reference_;
    std::string date_;
    std::string receivedBy_;
    std::string fromName_;
    std::string unitName_;
    std::string quantity_;
    ReportAmount unitCost_ = ReportAmount::zero();
    ReportAmount totalCost_ = ReportAmount::zero();
};

// The receiving entries of one product.
class ReceivingEntries {
public:
    static ReceivingEntries fromJson(const Json& answer);

    const std::string& productName() const noexcept { return productName_; }
    const std::vector<ReceivingEntry>& entries() const noexcept { return entries_; }

private:
    // The only constructor, used by fromJson once the name and the entries are both decoded.
    ReceivingEntries(std::string productName, std::vector<ReceivingEntry> entries)
        : productName_(std::move(productName)), entries_(std::move(entries)) {}

    std::string productName_;
    std::vector<ReceivingEntry> entries_;
};

// Holds a lot count for one status. The group does not know its status; that is the key under
// which ExpirationReport stores it.
class ExpiryGroup {
public:
    explicit ExpiryGroup(std::int64_t lots) : lots_(lots) {}
    static ExpiryGroup fromJson(const Json& object);

    // The number of lots.
    std::int64_t lots() const noexcept { return lots_; }

private:
    std::int64_t lots_;
};

// Value and number of lots by status for one week, held in two maps with the same keys when the
// week comes from fromJson.
class ExpiryWeek {
public:
    // Callers that build a week themselves should put every status in both maps, because readers
    // may expect the complete set that fromJson supplies.
    ExpiryWeek(std::string weekStart, std::map<ExpiryStatus, ReportAmount> values,
               std::map<ExpiryStatus, std::int64_t> lots);
    static ExpiryWeek fromJson(const Json& object);

    const std::string& weekStart() const noexcept { return weekStart_; }
    // The map is const, so operator[] cannot be used on it. Use at(), which throws for a missing
    // status, or find().
    const std::map<ExpiryStatus, ReportAmount>& values() const noexcept { return values_; }
    const std::map<ExpiryStatus, std::int64_t>& lots() const noexcept { return lots_; }

private:
    std::string weekStart_;
    std::map<ExpiryStatus, ReportAmount> values_;
    std::map<ExpiryStatus, std::int64_t> lots_;
};

class ExpiryLot {
public:
    // Days left and status are taken as given and not derived from the expiry date, so a caller
    // that builds a lot must work out values that agree.
    ExpiryLot(std::optional<std::string> branchBatchStockId, std::optional<std::string> branchId, std::string lotId,
              std::string branchName, std::string name, std::string unitName, std::string quantity,
              std::string receivedAt, std::string expiryDate, std::optional<std::string> nameAr,
              std::optional<std::string> receiptNumber, ReportAmount cost, bool monthOnly, std::int64_t daysLeft,
              ExpiryStatus status);
    static ExpiryLot fromJson(const Json& object);

    const std::optional<std::string>& branchBatchStockId() const noexcept { return branchBatchStockId_; }
    const std::optional<std::string>& branchId() const noexcept { return branchId_; }
    const std::string& lotId() const noexcept { return lotId_; }
    const std::string& branchName() const noexcept { return branchName_; }
    const std::string& name() const noexcept { return name_; }
    const std::string& unitName() const noexcept { return unitName_; }
    const std::string& quantity() const noexcept { return quantity_; }
    const std::string& receivedAt() const noexcept { return receivedAt_; }
    const std::string& expiryDate() const noexcept { return expiryDate_; }
    // May be empty or hold blank text; nameIn deals with both and falls back to name().
    const std::optional<std::string>& nameAr() const noexcept { return nameAr_; }
    const std::optional<std::string>& receiptNumber() const noexcept { return receiptNumber_; }
    ReportAmount cost() const noexcept { return cost_; }
    // The lot's expiry is known to the month only.
    bool monthOnly() const noexcept { return monthOnly_; }
    std::int64_t daysLeft() const noexcept { return daysLeft_; }
    ExpiryStatus status() const noexcept { return status_; }

    // The Arabic name when asked for and not blank, else the English one.
    const std::string& nameIn(bool arabic) const;

private:
    std::optional<std::string> branchBatchStockId_;
    std::optional<std::string> branchId_;
    std::string lotId_;
    std::string branchName_;
    std::string name_;
    std::string unitName_;
    std::string quantity_;
    std::string receivedAt_;
    std::string expiryDate_;
    std::optional<std::string> nameAr_;
    std::optional<std::string> receiptNumber_;
    ReportAmount cost_;
    bool monthOnly_;
    std::int64_t daysLeft_;
    ExpiryStatus status_;
};

// Joins three views of expiring stock: counts by status, figures by week and the single lots. They
// are stored side by side, and the accessors do not recount one from another.
class ExpirationReport {
public:
    // Public, so a report can be assembled without JSON; the three parts are moved in as they are,
    // without comparing the groups with the lots.
    ExpirationReport(std::map<ExpiryStatus, ExpiryGroup> groups, std::vector<ExpiryWeek> weeks,
                     std::vector<ExpiryLot> lots);
    static ExpirationReport fromJson(const Json& answer);

    const std::map<ExpiryStatus, ExpiryGroup>& groups() const noexcept { return groups_; }
    const std::vector<ExpiryWeek>& weeks() const noexcept { return weeks_; }
    const std::vector<ExpiryLot>& lots() const noexcept { return lots_; }

private:
    std::map<ExpiryStatus, ExpiryGroup> groups_;
    std::vector<ExpiryWeek> weeks_;
    std::vector<ExpiryLot> lots_;
};

}  // namespace tovera
