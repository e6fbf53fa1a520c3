#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/accounting/financial_statements.h"
#include "protocol/core/json.h"

// The tax and operational reports: the VAT return, supplier withholding, the
// audit trail, inventory against the books, margins, the cash drawer,
// write-offs and expenses by category. They read as the financial statements
// do: nothing is refused, an amount that is not a text reads "0.0000", and a
// list keeps only its object elements.
namespace tovera {

// When a tax return's payment falls due.
struct TaxDue {
    // The day the country's rule gives.
    std::optional<std::string> ruleDate;
    // None without a due rule or when the period does not end a quarter.
    std::optional<std::string> dueOn;
    // The holidays and weekends the due day was moved over.
    std::vector<std::string> moved;
    std::string basis;

    bool shifted() const { return !moved.empty() && dueOn != ruleDate; }

    // Any value; one that is not an object gives the defaults.
    static TaxDue fromJson(const Json& value);
};

// The catalogue's tax setup has an unrelated rate of the same name.
namespace accounting_reports {

struct VatRate {
    // Below 1 a fraction.
    std::string rate;
    std::string net;
    std::string vat;
    std::optional<std::string> taxName;
    std::optional<std::string> taxNameAr;

    static VatRate fromJson(const Json& value);
};

}  // namespace accounting_reports

// A journal entry listed on its own in the return.
struct VatEntry {
    std::string number;
    std::string amount;
    std::optional<std::string> narration;

    static VatEntry fromJson(const Json& value);
};

struct VatDeductible {
    std::int64_t count = 0;
    std::int64_t reversedCount = 0;
    std::string vat;
    std::string reversedVat;

    // Any value; one that is not an object gives the defaults.
    static VatDeductible fromJson(const Json& value);
};

struct VatNotDeductible {
    std::string number;
    // Why it is not deductible.
    std::string basis;
    std::optional<std::string> supplier;
    std::optional<std::string> vat;

    static VatNotDeductible fromJson(const Json& value);
};

struct VatSupplierReturn {
    std::string entryNumber;
    std::string vatBack;
    std::string basis;
    std::optional<std::string> returnNumber;

    static VatSupplierReturn fromJson(const Json& value);
};

struct VatReturn {
    // False: no return for the month.
    bool registered = false;
    std::string month;
    std::string from;
    std::string to;
    std::string byRateBasis;
    std::string noVatNet;
    // Output VAT posted before a rate was recorded with it.
    std::string unratedVat;
    std::string unratedBasis;
    std::string ledger2110;
    std::int64_t unratedEntries = 0;
    std::vector<accounting_reports::VatRate> byRate;
    std::vector<VatEntry> outputEntries;
    std::vector<VatEntry> inputEntries;
    VatDeductible deductibleBills;
    VatDeductible deductibleExpenses;
    std::vector<VatNotDeductible> notDeductible;
    std::vector<VatSupplierReturn> supplierReturns;
    std::string ledger1160;
    std::string inputBasis;
    // Negative when input is larger.
    std::string netDue;
    std::string basis;
    // None unless "due" is an object.
    std::optional<TaxDue> due;

    static VatReturn fromJson(const Json& value);
};

// One supplier's withholding, or the reversal of one.
struct WithholdingRow {
    // Exactly "REVERSAL".
    bool isReversal = false;
    std::string supplierId;
    std::string supplierName;
    std::string withholdingType;
    std::string paid;
    std::string withheld;
    std::optional<std::string> taxNumber;
    std::optional<std::string> reversedOn;
    std::optional<std::string> paymentNumber;
    std::optional<std::string> paymentDate;
    std::vector<std::string> rates;
    std::vector<std::string> payments;

    static WithholdingRow fromJson(const Json& value);
};

struct WithholdingReport {
    std::string paid;
    std::string withheld;
    std::string basis;
    std::optional<std::string> ledgerDifference;
    std::optional<std::string> ledgerBasis;
    std::vector<WithholdingRow> rows;
    // Always there, of defaults without "due".
    TaxDue due;

    static WithholdingReport fromJson(const Json& value);
};

struct AuditRow {
    std::string at;
    std::string who;
    std::string action;
    std::optional<std::string> userId;
    std::optional<std::string> targetType;
    std::optional<std::string> documentKind;
    std::optional<std::string> documentNumber;
    // As received; null when absent.
    Json before;
    Json after;

    static AuditRow fromJson(const Json& value);
};

struct AuditPage {
    std::int64_t total = 0;
    std::int64_t page = 0;
    std::int64_t pageSize = 0;
    std::vector<AuditRow> items;
    std::string basis;

    static AuditPage fromJson(const Json& value);
};

struct InventoryBranch {
    std::string branchName;
    std::string stock;
    std::string books;
    // Shown apart, outside books and difference.
    std::string inTransit;
    // Left on orders approved but not closed; it posts at closing.
    std::string soldNotClosed;
    std::optional<std::string> difference;
    std::int64_t uncosted = 0;
    std::int64_t lotsWithoutCost = 0;
    std::int64_t heldCostMissing = 0;

    static InventoryBranch fromJson(const Json& value);
};

// Customers' loyalty points owed against the books.
struct PointsVsBooks {
    std::string owed;
    std::string books;
    std::string waiting;
    std::string difference;
    std::string basis;

    static PointsVsBooks fromJson(const Json& value);
};

struct InventoryVsBooks {
    std::string asOf;
    bool openingPosted = false;
    std::vector<InventoryBranch> branches;
    // None unless "points" is an object.
    std::optional<PointsVsBooks> points;

    static InventoryVsBooks fromJson(const Json& value);
};

struct MarginRow {
    std::string name;
    // A quantity: the empty text unless a text.
    std::string sold;
    std::string revenue;
    std::string cost;
    std::optional<std::string> category;
    std::optional<std::string> categoryLabel;
    std::optional<std::string> marginPct;

    static MarginRow fromJson(const Json& value);
};

// Revenue and cost against the books, for one category or the total.
struct MarginCheck {
    std::string label;
    std::string revenue;
    std::string ledgerSales;
    std::string revenueGap;
    std::string cost;
    std::string ledgerCogs;
    std::string costGap;
    std::optional<std::string> category;

    static MarginCheck fromJson(const Json& value);
};

struct Margins {
    // "product", "category" or "branch".
    std::string groupBy;
    std::string revenue;
    std::string cost;
    std::string margin;
    std::string basis;
    std::optional<std::string> marginPct;
    std::optional<std::string> checkBasis;
    // Held by the books but not split by category.
    std::optional<std::string> returnsAndDiscounts;
    std::int64_t page = 0;
    std::int64_t pageSize = 0;
    std::int64_t totalCount = 0;
    std::vector<MarginRow> items;
    std::vector<MarginCheck> checks;
    // Labelled "Total" unless it brings a label; none unless "ledgerCheck" is an object.
    std::optional<MarginCheck> totalCheck;

    static Margins fromJson(const Json& value);
};

struct DrawerShift {
    std::string branch;
    std::string businessDate;
    // Cash taken less payouts.
    std::string expected;
    std::string counted;
    // Counted less expected.
    std::string difference;
    // "SHORT", "OVER", else an exact count.
    std::string status;
    std::string basis;
    std::optional<std::string> openedAt;
    std::optional<std::string> closedAt;
    std::optional<std::string> cashTaken;
    std::optional<std::string> payouts;

    static DrawerShift fromJson(const Json& value);
};

struct DrawerDay {
    std::string branch;
    std::string date;
    std::string cashSales;
    std::string payouts;
    std::string expenses;
    // Deposits and withdrawals.
    std::string moneyMoves;
    std::string shortOver;
    std::string balanceAtEnd;

    static DrawerDay fromJson(const Json& value);
};

// A day with cash sales and no count at shift close.
struct DrawerNoCount {
    std::string branch;
    std::string businessDate;
    std::string cashSales;

    static DrawerNoCount fromJson(const Json& value);
};

struct CashDrawer {
    std::string shiftsBasis;
    std::string daysBasis;
    std::string noCountBasis;
    std::vector<DrawerShift> shifts;
    std::vector<DrawerDay> days;
    std::vector<DrawerNoCount> noCount;

    static CashDrawer fromJson(const Json& value);
};

// A category's or a branch's write-offs at cost, or their totals.
struct WriteOffRow {
    std::string key;
    std::string label;
    std::string expired;
    std::string damaged;
    // Opened returned packs.
    std::string returnedPacks;
    // Count differences.
    std::string count;
    std::string other;
    std::string total;

    static WriteOffRow fromJson(const Json& value);
};

struct WriteOffs {
    // "category" or "branch".
    std::string groupBy;
    std::vector<WriteOffRow> rows;
    // Always there, of defaults without "totals".
    WriteOffRow totals;
    // The income statement's figures of accounts 5110, 5111 and 5112.
    std::string ledger5110;
    std::string ledger5111;
    std::string ledger5112;
    std::string checkDifference;
    std::string checkBasis;

    static WriteOffs fromJson(const Json& value);
};

struct ExpenseCategoryRow {
    std::string name;
    std::string total;
    std::optional<std::string> nameAr;
    std::optional<std::string> accountCode;
    // Amount by month; a month listed twice keeps its first place and its last amount.
    AmountMap months;

    static ExpenseCategoryRow fromJson(const Json& value);
};

struct ExpensesByCategory {
    std::string total;
    std::string basis;
    std::vector<std::string> months;
    std::vector<ExpenseCategoryRow> categories;

    static ExpensesByCategory fromJson(const Json& value);
};

}  // namespace tovera
