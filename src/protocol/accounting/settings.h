#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/accounting/receivables.h"
#include "protocol/core/json.h"

// The accounting settings, taxes, account mapping and opening balances, as the
// settings pages read them. Nothing here is written back: a change is a body of
// the changed keys. Members take their defaults, except in a few strict places
// that fail the whole decode with a TypeError: a list element that is not an
// object (in every list of this file), a present `defaults`, `roles`,
// `canPost`, `supplier` or `entry` that is not an object, and a category of the
// mapping defaults that is not an object.
namespace tovera {

struct AccountingSettings {
    // "CUSTOM" for exactly "CUSTOM", else "AUTOMATIC".
    std::string mode;
    bool vatRegistered = false;
    std::optional<std::string> vatNumber;
    std::optional<std::string> vatSince;
    // Empty before setup.
    std::string accountingStartDate;
    // "PER_ORDER" for exactly "PER_ORDER", else "PER_DAY".
    std::string salesEntries;
    std::optional<std::string> salesEntriesNext;
    std::optional<std::string> salesEntriesNextFrom;
    // 1 unless a JSON integer; not range checked.
    std::int64_t fiscalYearStartMonth = 1;
    bool branchAccounts = false;
    // None: no approval needed.
    std::optional<std::string> approvalLimit;
    // Fraction texts: "0.01" is 1 %.
    std::optional<std::string> withholdingSupplies;
    std::optional<std::string> withholdingServices;
    std::optional<std::string> withholdingCommissions;
    std::optional<std::string> withholdingFloor;
    // True unless exactly false.
    bool supplierAccounts = true;
    std::optional<std::string> supplierAccountsBasis;
    // A copy of the whole settings object, for keys without a field.
    Json raw;

    bool custom() const { return mode == "CUSTOM"; }

    static AccountingSettings fromJson(const Json& value);
    // The reply's "settings" when it is an object, else none.
    static std::optional<AccountingSettings> maybe(const Json& reply);
};

struct TaxView {
    std::string id;
    std::string name;
    std::string nameAr;
    // A fraction text: "0.14" for 14 %.
    std::string rate;
    // Applies from the next day; none without a "nextRate" object.
    std::optional<std::string> nextRate;
    bool archived = false;
    std::int64_t productsCount = 0;
    std::string productsCountBasis;

    static TaxView fromJson(const Json& value);
};

struct TaxList {
    // False: taxes are recorded but not calculated.
    bool calculated = false;
    std::string calculatedBasis;
    std::vector<TaxView> items;

    static TaxList fromJson(const Json& value);
};

struct RecommendedTax {
    std::string category;
    std::string taxName;
    std::string taxNameAr;
    std::optional<std::string> rate;

    static RecommendedTax fromJson(const Json& value);
};

struct RecommendedTaxes {
    std::vector<RecommendedTax> items;
    std::string basis;

    static RecommendedTaxes fromJson(const Json& value);
};

struct TaxProduct {
    std::string productKey;
    std::string name;
    std::string category;
    // None while the product has no tax.
    std::optional<std::string> currentTax;
    bool usesThisTax = false;

    static TaxProduct fromJson(const Json& value);
};

struct TaxProductsPage {
    std::vector<TaxProduct> items;
    // The count of items unless a JSON integer.
    std::int64_t total = 0;

    static TaxProductsPage fromJson(const Json& value);
};

// A tax an assignment replaces, and on how many products.
struct ReplacedTax {
    std::string name;
    std::int64_t count = 0;

    static ReplacedTax fromJson(const Json& value);
};

struct AssignSummary {
    std::string appliesFrom;
    std::int64_t willUse = 0;
    std::int64_t alreadyUse = 0;
    std::vector<ReplacedTax> replaced;

    static AssignSummary fromJson(const Json& value);
};

// One account override; a narrowing that is none does not narrow.
struct MappingRule {
    std::string role;
    std::optional<std::string> category;
    std::optional<std::string> paymentMethodId;
    std::optional<std::string> branchId;
    std::optional<std::string> supplierId;
    std::string accountCode;
    std::string accountName;
    std::optional<std::string> accountNameAr;
    std::string effectiveFrom;
    // None: open-ended.
    std::optional<std::string> effectiveTo;

    static MappingRule fromJson(const Json& value);
};

struct CategoryAccounts {
    std::string sales;
    std::string cogs;
};

struct MappingData {
    // The mapping page works only in "CUSTOM".
    std::optional<std::string> mode;
    std::vector<MappingRule> rules;
    // Role key to default account code, in the answer's order.
    std::vector<std::pair<std::string, std::string>> roles;
    // Product category to its default accounts, in the answer's order.
    std::vector<std::pair<std::string, CategoryAccounts>> categories;

    static MappingData fromJson(const Json& value);
};

// An account offered in a picker, made only by the walks of the chart.
struct AccountChoice {
    std::string id;
    std::string code;
    std::string name;
    std::optional<std::string> nameAr;

    // Every account below the two top levels that is not archived, by code.
    static std::vector<AccountChoice> fromTree(const Json& reply);
    // Every expense account without children that is not archived, by code.
    static std::vector<AccountChoice> expenseLeaves(const Json& reply);
};

// A posted document offered for a mapping preview.
struct PreviewDocument {
    std::string sourceType;
    std::string sourceId;
    // "sourceRef" when not empty, else "number".
    std::string number;
    std::string entryDate;
    std::string narration;

    static PreviewDocument fromJson(const Json& value);
};

// The fixed-asset records have an unrelated line of the same name.
namespace mapping {

struct PreviewLine {
    std::string accountCode;
    std::string accountName;
    std::optional<std::string> accountNameAr;
    std::string debit;
    std::string credit;

    static PreviewLine fromJson(const Json& value);
};

}  // namespace mapping

// The entry a document would post under the mapping.
struct EntryPreview {
    std::vector<mapping::PreviewLine> lines;
    // None when the entry needs no attention.
    std::optional<std::string> reason;

    static EntryPreview fromJson(const Json& value);
};

struct OpeningInventory {
    std::string branchName;
    std::string value;
    std::int64_t lotsWithoutCost = 0;

    static OpeningInventory fromJson(const Json& value);
};

struct OpeningMoneyAccount {
    std::string id;
    std::string kind;
    std::string name;
    std::string nameAr;

    static OpeningMoneyAccount fromJson(const Json& value);
};

struct OpeningBill {
    std::string supplierName;
    std::string total;

    static OpeningBill fromJson(const Json& value);
};

struct LoyaltyCustomer {
    std::string amount;
    std::string name;
    std::string points;

    static LoyaltyCustomer fromJson(const Json& value);
};

struct OpeningLoyalty {
    std::vector<LoyaltyCustomer> customers;
    // "0" unless a text that is not empty.
    std::string total;
    std::string basis;

    static OpeningLoyalty fromJson(const Json& value);
};

struct OpeningPosted {
    std::string number;
    std::optional<std::string> capital;
    std::string capitalBasis;
    std::optional<std::string> retainedEarnings;
    std::string retainedEarningsBasis;
    // Money account to opening amount; a repeated account keeps its last amount.
    std::map<std::string, std::string> cash;

    static OpeningPosted fromJson(const Json& value);
};

struct OpeningPreview {
    std::string startDate;
    std::vector<OpeningInventory> inventory;
    std::string inventoryTotal;
    std::string inventoryBasis;
    std::vector<OpeningMoneyAccount> moneyAccounts;
    std::vector<OpeningBill> openingBills;
    std::vector<OpeningReceivable> receivables;
    // "0" unless a text that is not empty.
    std::string receivablesTotal;
    std::string receivablesBasis;
    OpeningLoyalty loyalty;
    // None before the opening entry.
    std::optional<OpeningPosted> posted;
    // The expected attempt the next post sends; 1 unless a JSON integer.
    std::int64_t nextAttempt = 1;
    bool canPost = true;
    // Why posting is not allowed.
    std::string canPostBasis;

    static OpeningPreview fromJson(const Json& value);
};

struct OpeningResult {
    std::string entryNumber;

    static OpeningResult fromJson(const Json& value);
};

// A wire fraction as the percent people read: "0.145" is "14.5"; a text that
// is not "0" or "0." and digits comes back unchanged.
std::string fractionToPercent(std::string_view text);

// A typed percent (below 100, up to four decimals) as the wire fraction: "14.5"
// is "0.145"; none for an empty text; else FormatException "percent".
std::optional<std::string> percentToFraction(std::string_view text);

// A typed amount (thousands commas allowed, up to 15 digits and four decimals,
// never negative) as wire text; none for an empty text; else FormatException "money".
std::optional<std::string> typedMoney(std::string_view text);

}  // namespace tovera
