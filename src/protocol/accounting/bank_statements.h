#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/accounting/money.h"
#include "protocol/core/json.h"

// Bank statements and their reconciliation, payments in transit, card money
// found on statements, wallet clearings and margins by category, as the banks
// and sales answers give them. Nothing is refused: a missing or mistyped
// member takes its kind's default, and a list element that is not an object
// reads as a record of defaults. Days and amounts stay the wire's texts; an
// amount starting with "-" is money going out.
namespace tovera {

struct Statement {
    std::string id;
    std::string accountId;
    std::string accountName;
    std::string accountNameAr;
    std::string startsOn;
    std::string endsOn;
    std::string openingBalance;
    std::string closingBalance;
    // "DRAFT", "IN_PROGRESS" or "FINISHED".
    std::string status;
    // "finishedOn", else the day that begins "finishedAt".
    std::optional<std::string> finishedOn;
    std::int64_t lineCount = 0;
    std::string linesTotal;
    std::string difference;
    bool balanced = false;
    // None for the account's first statement.
    std::optional<std::string> previousEndsOn;
    // Days that no statement of the account covers.
    std::optional<std::string> gapFrom;
    std::optional<std::string> gapTo;

    bool draft() const { return status == "DRAFT"; }
    bool inProgress() const { return status == "IN_PROGRESS"; }
    bool finished() const { return status == "FINISHED"; }

    static Statement fromJson(const Json& value);
};

struct StatementLine {
    std::string id;
    std::string postedOn;
    std::optional<std::string> valueOn;
    std::string description;
    std::optional<std::string> reference;
    std::string amount;

    bool moneyIn() const { return !amount.starts_with('-'); }

    static StatementLine fromJson(const Json& value);
};

// A refused row of an imported file.
struct BadRow {
    std::int64_t rowNo = 0;
    std::string reason;
    // The row's cells, each in its text form.
    std::vector<std::string> raw;

    static BadRow fromJson(const Json& value);
};

struct ImportResult {
    std::int64_t fileRows = 0;
    std::int64_t inserted = 0;
    std::int64_t duplicates = 0;
    std::vector<BadRow> badRows;
    std::int64_t badRowCount = 0;
    // The statement after the import.
    Statement statement;

    static ImportResult fromJson(const Json& value);
};

// How the columns of a bank account's file map to statement lines: one signed
// amount column, or a debit and credit pair.
struct ColumnMap {
    std::string dateCol;
    std::optional<std::string> valueDateCol;
    std::string descriptionCol;
    std::optional<std::string> referenceCol;
    std::optional<std::string> debitCol;
    std::optional<std::string> creditCol;
    std::optional<std::string> amountCol;
    std::optional<std::string> balanceCol;
    std::string dateFormat = "DD/MM/YYYY";
    std::string decimalSeparator = ".";
    std::int64_t headerRows = 1;

    static ColumnMap fromJson(const Json& value);
    // All eleven keys, nulls included; the pair is null whenever an amount column is set.
    Json toJson() const;
};

// A bank line as the reconciliation shows it.
struct MatchLine {
    std::string id;
    std::string postedOn;
    std::string description;
    std::string amount;
    std::optional<std::string> reference;

    static MatchLine fromJson(const Json& value);
};

// A journal line offered for matching.
struct BookLine {
    std::string journalLineId;
    std::string entryNumber;
    std::string entryDate;
    std::string amount;
    std::string expectedOn;
    std::optional<std::string> sourceRef;
    std::optional<std::string> narration;
    std::optional<std::string> memo;
    std::optional<std::string> basis;

    static BookLine fromJson(const Json& value);
};

// A book line offered as a candidate for one bank line; it adds nothing of its own.
using Suggestion = BookLine;

struct Match {
    std::string id;
    // "CARD_SETTLEMENT", "BANK_ONLY", "OPENING_ITEM", "CLEARED_BEFORE", else an ordinary match.
    std::string kind;
    std::string status;
    bool autoMatched = false;
    std::vector<MatchLine> bankLines;
    std::vector<BookLine> bookLines;
    std::optional<EntryRef> entry;
    std::optional<std::string> cardMethodName;
    std::vector<std::string> cardDates;
    std::string basis;

    bool live() const { return status == "MATCHED"; }

    static Match fromJson(const Json& value);
};

// The account proposed for a line that exists only at the bank.
struct BankOnlyHint {
    std::string accountCode;
    std::optional<std::string> name;
    std::optional<std::string> nameAr;
    std::string basis;

    static BankOnlyHint fromJson(const Json& value);
};

struct Suggestions {
    std::vector<Suggestion> candidates;
    BankOnlyHint bankOnly;

    static Suggestions fromJson(const Json& value);
};

// A bank line kept open for later matching.
struct OpenItem {
    std::string id;
    std::string statementId;
    std::string statementStartsOn;
    std::string statementEndsOn;
    std::optional<std::string> note;
    MatchLine line;
    std::string basis;

    static OpenItem fromJson(const Json& value);
};

template <typename Item>
struct ReportPart {
    std::string total;
    std::vector<Item> items;
    std::optional<std::string> basis;
};

struct ReconReport {
    std::string endsOn;
    std::string bookBalance;
    std::string bookBalanceBasis;
    ReportPart<BookLine> depositsNotInBank;
    ReportPart<BookLine> paymentsNotCleared;
    ReportPart<BookLine> openingItems;
    // Without a basis.
    ReportPart<OpenItem> openItems;
    // Without a basis.
    ReportPart<MatchLine> bankLinesNotMatched;
    ReportPart<BookLine> bankLinesBookedLater;
    std::string expectedClosing;
    std::string closingBalance;
    std::string difference;
    std::string basis;

    static ReconReport fromJson(const Json& value);
};

// The service's status of a method's waiting money.
struct TransitStatus {
    // "NOT_DUE", "IN_STATEMENT", "NO_STATEMENT", "NOT_IN_STATEMENT", "CLEAR_BY_HAND" among others.
    std::string code;
    std::string label;
    std::string basis;
    // "dates" when a list, else every YYYY-MM-DD found in the label.
    std::vector<std::string> dates;

    // None unless the value is an object.
    static std::optional<TransitStatus> of(const Json& value);
};

// One branch's sales day of one method that waits in transit.
struct TransitDay {
    std::string id;
    std::string branchName;
    std::string businessDate;
    std::string amount;
    std::optional<std::string> expectedOn;

    static TransitDay fromJson(const Json& value);
};

struct TransitMethod {
    std::string id;
    std::string name;
    // "BANK_STATEMENT" or "BY_HAND".
    std::optional<std::string> clears;
    std::optional<std::string> accountId;
    std::optional<std::string> accountName;
    std::optional<std::string> feePercent;
    std::optional<std::string> feeFixed;
    // None unless a number.
    std::optional<std::int64_t> arrivesAfterBankDays;
    std::string waiting;
    std::optional<std::string> expectedBy;
    std::optional<TransitStatus> status;
    std::optional<std::string> lastStatementEndsOn;
    std::vector<TransitDay> days;

    bool byHand() const { return clears == "BY_HAND"; }

    static TransitMethod fromJson(const Json& value);
};

struct TransitList {
    std::vector<TransitMethod> methods;

    static TransitList fromJson(const Json& value);
};

struct TransitDayRef {
    std::string id;
    std::string businessDate;

    static TransitDayRef fromJson(const Json& value);
};

// The service's proposal of sales days for one card line of a statement.
struct CardSuggestion {
    std::string methodId;
    std::vector<TransitDayRef> days;

    static CardSuggestion fromJson(const Json& value);
};

// Card, InstaPay or wallet money found on a bank line and matched to its sales days.
struct FoundInStatement {
    std::string matchId;
    std::string bankDate;
    std::string methodName;
    std::string accountName;
    std::vector<TransitDayRef> days;
    std::string sales;
    // Sales less the bank line.
    std::string fee;
    std::string amount;
    std::optional<std::string> reference;
    std::string startsOn;
    std::string endsOn;

    static FoundInStatement fromJson(const Json& value);
};

// Wallet money cleared by hand.
struct WalletClearing {
    std::string id;
    std::string number;
    std::string accountName;
    std::string moneyAccountBasis;
    std::string sales;
    std::string amountArrived;
    std::string fee;
    std::string feeBasis;
    std::string status;

    bool reversed() const { return status == "REVERSED"; }

    static WalletClearing fromJson(const Json& value);
};

struct CategorySales {
    std::optional<std::string> category;
    std::string name;
    std::string revenue;
    std::optional<std::string> marginPct;

    static CategorySales fromJson(const Json& value);
};

// Margins by product category.
struct SalesByCategory {
    std::vector<CategorySales> items;
    std::string revenue;
    std::optional<std::string> marginPct;

    static SalesByCategory fromJson(const Json& value);
};

}  // namespace tovera
