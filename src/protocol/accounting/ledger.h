#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/json.h"

// The chart of accounts, the journal, an account's ledger and the accounting
// months. Members take their defaults as elsewhere, but a list member
// (`items`, `children`, `lines`) holding anything other than a list (or null)
// fails the decode with a TypeError; a list element that is not an object is
// skipped, except in the settings' months, where it fails the decode too.
namespace tovera {

// The code, a space and the name; the Arabic name in its place when asked
// for and not empty.
std::string accountLabel(const std::string& code, const std::string& name, const std::optional<std::string>& nameAr,
                         bool arabic);

// A decimal text with its sign flipped; a zero, signed or not, comes back
// without a sign. Blanks around it are dropped first.
std::string negate(std::string_view text);

// One account of the chart with its sub-accounts, to any depth.
struct AccountNode {
    std::string id;
    std::string code;
    std::string name;
    std::string type;
    // "CREDIT" for exactly "CREDIT", else "DEBIT".
    std::string normalSide;
    std::optional<std::string> nameAr;
    std::int64_t level = 0;
    // A built-in account, which cannot be removed.
    bool reserved = false;
    bool allowManual = false;
    std::optional<std::string> branchId;
    bool archived = false;
    // Debit positive; "0" unless a text.
    std::string balance;
    std::vector<AccountNode> children;

    // The node, then every node of each child's subtree, depth first in pre-order.
    std::vector<const AccountNode*> all() const;
    // The balance seen from the account's normal side.
    std::string sideBalance() const;
    bool zero() const;
    std::string label(bool arabic) const;

    static AccountNode fromJson(const Json& value);
    // The roots under the answer's "items".
    static std::vector<AccountNode> listFromJson(const Json& answer);
};

// The answer of adding or archiving an account: it only tells that the request went through.
struct SavedAccount {
    static SavedAccount fromJson(const Json& value);
};

struct JournalEntrySummary {
    std::string id;
    std::string number;
    std::string entryDate;
    std::optional<std::string> referenceDate;
    // "MANUAL" for a manual entry.
    std::string sourceType;
    std::optional<std::string> sourceRef;
    std::optional<std::string> narration;
    std::string status;
    // "0" unless a text.
    std::string totalDebit;

    static JournalEntrySummary fromJson(const Json& value);
};

struct JournalPage {
    // Entries in the whole list.
    std::int64_t total = 0;
    std::vector<JournalEntrySummary> items;

    static JournalPage fromJson(const Json& value);
};

// A line carries a debit or a credit.
struct JournalLine {
    std::int64_t lineNo = 0;
    std::string accountId;
    std::string accountCode;
    std::string accountName;
    std::optional<std::string> accountNameAr;
    std::optional<std::string> branchName;
    std::optional<std::string> debit;
    std::optional<std::string> credit;
    std::optional<std::string> memo;

    static JournalLine fromJson(const Json& value);
};

struct JournalEntry {
    std::string id;
    std::optional<std::string> sourceId;
    // The entry that reversed this one.
    std::optional<std::string> reversedBy;
    std::string number;
    std::string entryDate;
    std::string sourceType;
    std::string status;
    std::optional<std::string> referenceDate;
    std::optional<std::string> sourceRef;
    std::optional<std::string> narration;
    std::vector<JournalLine> lines;

    bool manual() const { return sourceType == "MANUAL"; }

    static JournalEntry fromJson(const Json& value);
};

// The answer of posting a manual entry or reversing one.
struct PostedEntry {
    std::string entryId;

    static PostedEntry fromJson(const Json& value);
};

// An accounting month as the journal reads it.
struct AccountingPeriod {
    std::string month;
    std::string status;

    bool locked() const { return status == "LOCKED"; }

    static AccountingPeriod fromJson(const Json& value);
    static std::vector<AccountingPeriod> listFromJson(const Json& answer);
};

// An accounting month as the settings read it: month and status are the
// values' text forms whatever their JSON type.
struct PeriodRow {
    std::string month;
    // "OPEN" when absent or null.
    std::string status;
    std::optional<std::string> lockedAt;
    std::optional<std::string> lockedByName;
    std::optional<std::string> closedByName;
    std::optional<std::string> closedAt;

    // The month's last day, "YYYY-MM-DD". A FormatException when the year or
    // month digits are not a number, an ArgumentError when `month` is shorter
    // than seven characters; month 00 gives the last day of the year before.
    std::string lastDay() const;

    static PeriodRow fromJson(const Json& value);
    // Every element of "items" must be an object.
    static std::vector<PeriodRow> listFromJson(const Json& answer);
};

// The answer of closing a year: it only tells that the year closed.
struct YearClosed {
    static YearClosed fromJson(const Json& value);
};

struct LedgerLine {
    std::string entryId;
    std::string number;
    std::string entryDate;
    std::string sourceType;
    std::optional<std::string> narration;
    std::optional<std::string> memo;
    std::optional<std::string> contactName;
    std::string debit;
    std::string credit;
    // Running balance after the line, carried on across pages.
    std::string balance;

    static LedgerLine fromJson(const Json& value);
};

struct LedgerPage {
    std::string code;
    std::string name;
    std::optional<std::string> nameAr;
    // False only for exactly false.
    bool includeSubAccounts = true;
    std::string from;
    std::string to;
    std::string opening;
    std::string closing;
    // "0" without a totals object.
    std::string debit;
    std::string credit;
    std::int64_t total = 0;
    std::int64_t page = 1;
    std::int64_t pageSize = 50;
    std::vector<LedgerLine> lines;

    std::string accountLabel(bool arabic) const;

    static LedgerPage fromJson(const Json& value);
    // fromJson of parseJsonText(text), failures included, read without
    // building the document.
    static LedgerPage fromText(std::string_view text);
};

}  // namespace tovera
