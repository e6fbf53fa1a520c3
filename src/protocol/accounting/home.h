#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/accounting/receivables.h"
#include "protocol/core/json.h"

// The accounting home answer. Nothing is refused except a list member that is
// neither a list nor null ("Expected list <key>"): such an answer cannot be shown.
namespace tovera {

// A figure the server worked out: its amount, none when this user may not see
// it, and the server's explanation of how it was reached.
struct AccountingFigure {
    std::optional<std::string> amount;
    std::string basis;

    static AccountingFigure fromJson(const Json& value);
};

struct HomeProfit {
    std::string from;
    std::string to;
    AccountingFigure sales;
    AccountingFigure grossProfit;
    // Its amount is a percentage text, shown as it came.
    AccountingFigure grossMarginPct;
    AccountingFigure netProfit;

    static HomeProfit fromJson(const Json& value);
};

struct HomeMoneyAccount {
    std::string id;
    std::string kind;
    std::string name;
    std::optional<std::string> balance;
    std::string basis;
    std::optional<std::string> reconciledTo;
    std::optional<std::string> reconciledBasis;
    // Empty when absent: Arabic screens then show `name`, as Banks and cash does.
    std::string nameAr;

    static HomeMoneyAccount fromJson(const Json& value);
};

struct HomeMoney {
    std::string asOf;
    std::vector<HomeMoneyAccount> accounts;
    AccountingFigure inTransit;
    AccountingFigure total;

    static HomeMoney fromJson(const Json& value);
};

struct HomeDue {
    std::optional<std::string> ruleDate;
    std::optional<std::string> dueOn;
    std::vector<std::string> moved;
    std::string basis;

    static HomeDue fromJson(const Json& value);
};

struct HomeBillsDue {
    std::string from;
    std::string to;
    // "0" when it is not a text.
    std::string total;
    std::int64_t count = 0;
    std::string basis;

    static HomeBillsDue fromJson(const Json& value);
};

struct HomeVatReturn {
    std::string month;
    std::optional<std::string> netDue;
    std::optional<HomeDue> due;
    std::string basis;
    std::optional<bool> wholePharmacyOnly;

    static HomeVatReturn fromJson(const Json& value);
};

struct HomeWithholding {
    std::string from;
    std::string to;
    std::optional<std::string> withheld;
    std::optional<HomeDue> due;
    std::string basis;
    std::optional<bool> wholePharmacyOnly;

    static HomeWithholding fromJson(const Json& value);
};

struct HomeComingUp {
    HomeBillsDue billsDue;
    HomeVatReturn vatReturn;
    HomeWithholding withholding;

    static HomeComingUp fromJson(const Json& value);
};

struct HomeAttention {
    std::string month;
    std::int64_t blockingItems = 0;
    std::int64_t statementsInProgress = 0;
    // 0: nothing stops the month's lock.
    std::int64_t blockingLock = 0;
    std::string basis;

    static HomeAttention fromJson(const Json& value);
};

struct AccountingHome {
    std::string month;
    std::string today;
    std::optional<std::string> branchId;
    HomeProfit profit;
    HomeMoney money;
    AccountingFigure weOweSuppliers;
    // None when the key is absent: the owe card is not shown.
    std::optional<AccountingFigure> customersAndCompaniesOwe;
    std::optional<OwedParts> owedParts;
    HomeComingUp comingUp;
    HomeAttention attention;

    static AccountingHome fromJson(const Json& value);
};

}  // namespace tovera
