#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/core/json.h"

// Supplier bills and the two reports that list them, as the accounting
// service returns them. Nothing is refused: a missing or mistyped member takes
// its kind's default, and a list element that is not an object reads as a
// record of defaults. Amounts and days stay the wire's texts.
namespace tovera {

struct SupplierName {
    std::string id;
    std::string name;

    // Any value; one that is not an object gives an empty name.
    static SupplierName fromJson(const Json& value);
};

struct BillLine {
    std::string id;
    std::int64_t lineNo = 0;
    std::string accountName;
    std::string accountCode;
    std::optional<std::string> description;
    std::string net;
    std::string vat;
    // Lines of bills made from a supplier receipt.
    std::optional<std::string> paidQuantity;
    std::optional<std::string> bonusQuantity;
    std::optional<std::string> paidUnitCost;
    // The fixed asset made from the line.
    std::optional<std::string> assetId;
    std::optional<std::string> assetNumber;
    // To become a fixed asset on confirming: "fixedAsset" is an object of any content.
    bool fixedAsset = false;

    static BillLine fromJson(const Json& value);
};

struct BillPayment {
    std::string id;
    std::string number;
    std::string date;
    std::string status;
    std::string amount;
    std::optional<std::string> withholding;

    static BillPayment fromJson(const Json& value);
};

// The gap between the supplier's paper total and the bill.
struct PaperGap {
    // Less was received than the paper total.
    bool isShort = false;
    std::string amount;

    static PaperGap fromJson(const Json& value);
};

// How the due date was set.
struct DueBasis {
    std::optional<std::int64_t> paymentDays;

    static DueBasis fromJson(const Json& value);
};

struct Bill {
    std::string id;
    std::string number;
    SupplierName supplier;
    std::optional<std::string> branchId;
    // "RECEIPT", "MANUAL" or another of the service's values.
    std::string source;
    std::optional<std::string> invoiceNumber;
    std::optional<std::string> invoiceDate;
    std::string billDate;
    // None when the supplier has no payment days.
    std::optional<std::string> dueDate;
    std::string netTotal;
    std::string vatTotal;
    std::string total;
    std::optional<std::string> withholdingTypeSnapshot;
    bool vatDeductible = false;
    std::optional<std::string> paperTotal;
    std::string status;
    bool onHold = false;
    std::optional<std::string> holdReason;
    std::optional<std::string> note;
    std::optional<std::string> declineReason;
    std::optional<std::string> reverseReason;
    std::optional<std::string> createdByName;
    std::optional<std::string> approvedByName;
    // Money, withholding and credit notes together.
    std::string paid;
    std::string outstanding;
    std::optional<std::int64_t> overdueDays;
    // "statusBasis"."approval"."approvalLimit".
    std::optional<std::string> approvalLimit;
    DueBasis dueBasis;
    std::string vatBasis;
    std::optional<PaperGap> paperGap;
    std::vector<BillLine> lines;
    std::vector<BillPayment> payments;
    std::optional<std::string> entryNumber;

    // Confirmed or part paid, not on hold, with something outstanding.
    bool payable() const;
    bool fromReceipt() const { return source == "RECEIPT"; }

    // Above zero, judged on the wire text without parsing it: not empty, no
    // leading "-", and a digit 1 to 9 somewhere ("0.0100" is, "0.0000" is not).
    static bool positive(std::string_view text);

    static Bill fromJson(const Json& value);
};

struct BillPage {
    std::vector<Bill> items;
    // How many bills match; at most one page is listed.
    std::int64_t total = 0;

    static BillPage fromJson(const Json& value);
};

struct DueBill {
    std::string billId;
    std::string number;
    SupplierName supplier;
    std::optional<std::string> invoiceNumber;
    std::string dueDate;
    std::optional<std::int64_t> daysLate;
    std::optional<std::int64_t> dueIn;
    std::string leftToPay;
    // Held when "onHold" is an object: its text "reason", else the empty text.
    std::optional<std::string> holdReason;

    static DueBill fromJson(const Json& value);
};

// A bill waiting for approval in the bills-due report.
struct WaitingBill {
    std::string number;
    std::string supplier;
    std::string total;

    static WaitingBill fromJson(const Json& value);
};

struct BillsDue {
    std::string through;
    // The service's business day.
    std::string today;
    std::vector<DueBill> items;
    std::int64_t total = 0;
    std::string leftToPay;
    std::int64_t overdueCount = 0;
    std::string overdueLeftToPay;
    std::int64_t noDueDateCount = 0;
    std::string noDueDateTotal;
    std::vector<WaitingBill> waitingApproval;

    static BillsDue fromJson(const Json& value);
};

// What is owed to one supplier by age.
struct AgedRow {
    SupplierName supplier;
    std::string notDue;
    std::string d1_30;
    std::string d31_60;
    std::string d61_90;
    std::string over90;
    std::string noDueDate;
    // Negative.
    std::string creditsNotUsed;
    std::string total;

    static AgedRow fromJson(const Json& value);
};

struct AgedPayables {
    std::string asOf;
    std::vector<AgedRow> rows;
    // Its supplier is always empty.
    AgedRow totals;
    // The text entries of "basis", in the answer's order.
    std::vector<std::pair<std::string, std::string>> basis;
    std::optional<std::string> ledgerDifference;

    // The explanation under a key, none when the answer gave none.
    std::optional<std::string> basisOf(std::string_view key) const;

    static AgedPayables fromJson(const Json& value);
};

}  // namespace tovera
