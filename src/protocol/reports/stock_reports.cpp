/*
 * Decodes the stock report answers from JSON into the records of stock_reports.h. Each report's
 * fromJson reads its own fields and passes nested objects and lists to the fromJson of the smaller
 * records, so an exception from any field ends the whole decode and no partial report is returned.
 * Some fields are read and their result dropped; they take part in the decode but are not stored.
 * The expiration records share one status table, which drives the parsing of a status, its wire
 * text and the key names of the groups and weekly figures.
 */
#include "protocol/reports/stock_reports.h"

#include <array>
#include <utility>

#include "protocol/core/business_days.h"
#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// Each status with its wire text and the lower-case stem of its answer keys.
struct StatusNames {
    // A new status needs an enum value and a row here; the loops over the table then expect its
    // keys in the answer as well.
    ExpiryStatus status;
    std::string_view wire;
    std::string_view keyStem;
};

// Rows must stay in the order of the ExpiryStatus enumerators, because wireText uses the
// enumerator's number as the index. The array size is part of the type and must grow with a new
// row.
constexpr std::array<StatusNames, 3> kStatuses{{
    {ExpiryStatus::expired, "EXPIRED", "expired"},
    {ExpiryStatus::atRisk, "AT_RISK", "at_risk"},
    {ExpiryStatus::expirySoon, "EXPIRY_SOON", "expiry_soon"},
}};

// Dates stored by these records are what calendarDate returns for the field, not the raw text.
std::string dateField(const Json& object, std::string_view key) { return calendarDate(stringField(object, key)); }

// Compares the text with the wire column row by row and takes an exact match only: "AT_RISK" gives
// atRisk, while "at_risk" matches no row and throws.
ExpiryStatus parseStatus(const std::string& text) {
    for (const StatusNames& names : kStatuses) {
        if (names.wire == text) {
            return names.status;
        }
    }
    throw FormatException("Expiry status " + text);
}

}  // namespace

// ExpiryStatus::atRisk has the number 1, so row 1 yields "AT_RISK". at() checks the index and
// throws std::out_of_range for a number outside the table. The view points at a string literal and
// stays valid for the whole run.
std::string_view wireText(ExpiryStatus status) { return kStatuses.at(static_cast<std::size_t>(status)).wire; }

QuantityValue QuantityValue::fromJson(const Json& object) {
    // Kept in a local so that quantity is read before value; as two constructor arguments their
    // order would be unspecified, and with two bad fields either could be reported.
    std::string quantity = reportQuantityField(object, "quantity");
    return QuantityValue(std::move(quantity), reportAmountField(object, "value"));
}

TransferRoute TransferRoute::fromJson(const Json& object) {
    // Starts from the private default constructor and fills the fields in turn. If a read throws,
    // the half-filled route is destroyed and the caller gets only the exception.
    TransferRoute route;
    route.fromBranch_ = stringField(object, "from_branch");
    route.toBranch_ = stringField(object, "to_branch");
    route.approvedValue_ = reportAmountField(object, "approved_value");
    route.receivedValue_ = reportAmountField(object, "received_value");
    // Both quantities are read only for the effect of the read: an exception here rejects the
    // route, but the values are not stored.
    reportQuantityField(object, "approved_quantity");
    reportQuantityField(object, "received_quantity");
    return route;
}

TransferLine TransferLine::fromJson(const Json& object) {
    TransferLine line;
    line.transferNumber_ = stringField(object, "transfer_number");
    // The date takes part in the decode, so an exception from it rejects the line, yet
    // TransferLine has no member for it.
    dateField(object, "date");
    line.name_ = stringField(object, "name");
    line.unitName_ = stringField(object, "unit_name");
    line.fromBranch_ = stringField(object, "from_branch");
    line.toBranch_ = stringField(object, "to_branch");
    // These six assignments fill the optionals that the accessors dereference without a test.
    // Leaving one out, or returning before the last, would make the matching accessor undefined
    // behaviour.
    line.requested_ = QuantityValue::fromJson(objectField(object, "requested"));
    line.approved_ = QuantityValue::fromJson(objectField(object, "approved"));
    line.received_ = QuantityValue::fromJson(objectField(object, "received"));
    line.onTheWay_ = QuantityValue::fromJson(objectField(object, "on_the_way"));
    line.returned_ = QuantityValue::fromJson(objectField(object, "returned"));
    line.difference_ = QuantityValue::fromJson(objectField(object, "difference"));
    return line;
}

TransfersReport TransfersReport::fromJson(const Json& answer) {
    const Json& totals = objectField(answer, "totals");
    TransfersReport report;
    report.approvedValue_ = reportAmountField(totals, "approved_value");
    report.receivedValue_ = reportAmountField(totals, "received_value");
    // Taken from the answer as its own field, not computed as approved minus received.
    report.differenceValue_ = reportAmountField(totals, "difference_value");
    // Passing the static fromJson lets decodeEach produce records whose constructors are private.
    report.routes_ = decodeEach(objectListField(answer, "routes"), TransferRoute::fromJson);
    report.lines_ = decodeEach(objectListField(answer, "lines"), TransferLine::fromJson);
    return report;
}

ReceivedProduct ReceivedProduct::fromJson(const Json& object) {
    ReceivedProduct product;
    product.productId_ = stringField(object, "product_id");
    product.name_ = stringField(object, "name");
    product.unitName_ = stringField(object, "unit_name");
    product.category_ = stringField(object, "category");
    product.quantity_ = reportQuantityField(object, "quantity");
    // Average and total are both read from the answer; neither is derived from the other and the
    // quantity.
    product.averageCost_ = reportAmountField(object, "average_cost");
    product.totalValue_ = reportAmountField(object, "total_value");
    return product;
}

ReceivingReport ReceivingReport::fromJson(const Json& answer) {
    const Json& totals = objectField(answer, "totals");
    ReceivingReport report;
    // Only the exact text "TRANSFER" selects transfer; any other source text is taken as supplier
    // and raises no error, unlike an unknown expiry status.
    report.source_ = stringField(answer, "source") == "TRANSFER" ? ReceivingSource::transfer : ReceivingSource::supplier;
    report.totalValue_ = reportAmountField(totals, "total_value");
    report.averageCost_ = reportAmountField(totals, "average_cost");
    report.products_ = decodeEach(objectListField(answer, "products"), ReceivedProduct::fromJson);
    return report;
}

ReceivingEntry ReceivingEntry::fromJson(const Json& object) {
    ReceivingEntry entry;
    entry.reference_ = stringField(object, "reference");
    // Here the date is kept, in contrast to TransferLine, which only reads it.
    entry.date_ = dateField(object, "date");
    entry.receivedBy_ = stringField(object, "received_by");
    entry.fromName_ = stringField(object, "from_name");
    entry.unitName_ = stringField(object, "unit_name");
    entry.quantity_ = reportQuantityField(object, "quantity");
    entry.unitCost_ = reportAmountField(object, "unit_cost");
    entry.totalCost_ = reportAmountField(object, "total_cost");
    return entry;
}

ReceivingEntries ReceivingEntries::fromJson(const Json& answer) {
    // The name sits one level down, in the product object. It is read into a local first so that
    // the product is decoded before the entries, whatever order the constructor's arguments are
    // evaluated in.
    std::string productName = stringField(objectField(answer, "product"), "name");
    return ReceivingEntries(std::move(productName),
                            decodeEach(objectListField(answer, "entries"), ReceivingEntry::fromJson));
}

ExpiryGroup ExpiryGroup::fromJson(const Json& object) {
    const std::int64_t lots = reportIntegerField(object, "lots");
    // The group's value is read but not stored; an exception from it still stops the decode.
    reportAmountField(object, "value");
    return ExpiryGroup(lots);
}

// The maps are taken by value and moved into place, so a caller that moves them in avoids copying.
// No check is made that every status has an entry.
ExpiryWeek::ExpiryWeek(std::string weekStart, std::map<ExpiryStatus, ReportAmount> values,
                       std::map<ExpiryStatus, std::int64_t> lots)
    : weekStart_(std::move(weekStart)), values_(std::move(values)), lots_(std::move(lots)) {}

ExpiryWeek ExpiryWeek::fromJson(const Json& object) {
    std::string weekStart = dateField(object, "week_start");
    std::map<ExpiryStatus, ReportAmount> values;
    std::map<ExpiryStatus, std::int64_t> lots;
    for (const StatusNames& names : kStatuses) {
        // The key is the stem plus a suffix: the row for atRisk has the stem "at_risk", so this
        // reads "at_risk_value" and the next loop reads "at_risk_lots". Each status occurs once in
        // the table, so emplace does not meet a key that is already there.
        values.emplace(names.status, reportAmountField(object, std::string(names.keyStem) + "_value"));
    }
    for (const StatusNames& names : kStatuses) {
        lots.emplace(names.status, reportIntegerField(object, std::string(names.keyStem) + "_lots"));
    }
    return ExpiryWeek(std::move(weekStart), std::move(values), std::move(lots));
}

// Seven plain strings stand side by side, from lotId to expiryDate, so swapped arguments compile
// without complaint. The initialisers follow the order of the members in the class, which is the
// order in which they really run.
ExpiryLot::ExpiryLot(std::optional<std::string> branchBatchStockId, std::optional<std::string> branchId,
                     std::string lotId, std::string branchName, std::string name, std::string unitName,
                     std::string quantity, std::string receivedAt, std::string expiryDate,
                     std::optional<std::string> nameAr, std::optional<std::string> receiptNumber, ReportAmount cost,
                     bool monthOnly, std::int64_t daysLeft, ExpiryStatus status)
    : branchBatchStockId_(std::move(branchBatchStockId)),
      branchId_(std::move(branchId)),
      lotId_(std::move(lotId)),
      branchName_(std::move(branchName)),
      name_(std::move(name)),
      unitName_(std::move(unitName)),
      quantity_(std::move(quantity)),
      receivedAt_(std::move(receivedAt)),
      expiryDate_(std::move(expiryDate)),
      nameAr_(std::move(nameAr)),
      receiptNumber_(std::move(receiptNumber)),
      cost_(cost),
      monthOnly_(monthOnly),
      daysLeft_(daysLeft),
      status_(status) {}

ExpiryLot ExpiryLot::fromJson(const Json& object) {
    std::string lotId = stringField(object, "lot_id");
    std::string branchName = stringField(object, "branch_name");
    std::string name = stringField(object, "name");
    std::optional<std::string> nameAr = textOrNone(object, "name_ar");
    std::string unitName = stringField(object, "unit_name");
    // The category is read but has no member in ExpiryLot.
    stringField(object, "category");
    std::optional<std::string> receiptNumber = nullableString(object, "receipt_number");
    std::string quantity = reportQuantityField(object, "quantity");
    const ReportAmount cost = reportAmountField(object, "cost");
    std::string receivedAt = dateField(object, "received_at");
    std::string expiryDate = dateField(object, "expiry_date");
    const Json* monthOnly = findMember(object, "month_only");
    // True only for a JSON true. A missing member, null, the number 1 or the text "true" all give
    // false, and get<bool>() is reached only after the type test, so it cannot throw a type error.
    const bool isMonthOnly = monthOnly != nullptr && monthOnly->is_boolean() && monthOnly->get<bool>();
    const std::int64_t daysLeft = reportIntegerField(object, "days_left");
    const ExpiryStatus status = parseStatus(stringField(object, "status"));
    // Each local is moved once and not used afterwards. The two ids are read inside the call,
    // which is harmless to the moves because they depend only on object.
    return ExpiryLot(textOrNone(object, "branch_batch_stock_id"), textOrNone(object, "branch_id"), std::move(lotId),
                     std::move(branchName), std::move(name), std::move(unitName), std::move(quantity),
                     std::move(receivedAt), std::move(expiryDate), std::move(nameAr), std::move(receiptNumber), cost,
                     isMonthOnly, daysLeft, status);
}

const std::string& ExpiryLot::nameIn(bool arabic) const {
    // The optional is tested before it is dereferenced. Both outcomes are members, so the result
    // is a reference into the lot, not to a temporary.
    return arabic && nameAr_ && !isBlank(*nameAr_) ? *nameAr_ : name_;
}

ExpirationReport::ExpirationReport(std::map<ExpiryStatus, ExpiryGroup> groups, std::vector<ExpiryWeek> weeks,
                                   std::vector<ExpiryLot> lots)
    : groups_(std::move(groups)), weeks_(std::move(weeks)), lots_(std::move(lots)) {}

ExpirationReport ExpirationReport::fromJson(const Json& answer) {
    const Json& groupObjects = objectField(answer, "groups");
    // Read for its effect on the decode only; the report does not keep the day.
    dateField(answer, "today");
    std::map<ExpiryStatus, ExpiryGroup> groups;
    for (const StatusNames& names : kStatuses) {
        // Groups are looked up by stem, "expired", "at_risk" and "expiry_soon", so the finished
        // map has one entry for each status in the table.
        groups.emplace(names.status, ExpiryGroup::fromJson(objectField(groupObjects, names.keyStem)));
    }
    // Decoded ahead of the return so that weeks are handled before lots.
    auto weeks = decodeEach(objectListField(answer, "weeks"), ExpiryWeek::fromJson);
    return ExpirationReport(std::move(groups), std::move(weeks),
                            decodeEach(objectListField(answer, "lots"), ExpiryLot::fromJson));
}

}  // namespace tovera
