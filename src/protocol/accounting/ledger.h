#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"

// One page of an account's ledger. Members take their defaults as elsewhere,
// but `lines` holding anything other than a list (or null) fails the decode
// with a TypeError; a line that is not an object is skipped.
namespace tovera {

// The code, a space and the name; the Arabic name in its place when asked
// for and not empty.
std::string accountLabel(const std::string& code, const std::string& name, const std::optional<std::string>& nameAr,
                         bool arabic);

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
};

}  // namespace tovera
