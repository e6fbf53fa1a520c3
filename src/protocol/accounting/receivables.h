#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"

// What customers and insurance companies owe, as the accounting reports give
// it. Nothing is refused. Besides the usual kinds these records read "text or
// number" (a number as its decimal text, else the empty text) and amounts (a
// text that is not empty, else "0", so an amount is never empty).
namespace tovera {

struct AgedReceivable {
    std::string contactId;
    std::string name;
    // "Customer" for a customer; anything else is an insurance company.
    std::string kind;
    std::string age0_30;
    std::string age31_60;
    std::string age61_90;
    std::string ageOver90;
    std::string paidAhead;
    std::string balance;

    static AgedReceivable fromJson(const Json& value);
};

struct ReceivablesLedgerCheck {
    std::string notPostedYet;
    std::string difference;
    std::string basis;

    static ReceivablesLedgerCheck fromJson(const Json& value);
};

struct AgedReceivables {
    std::string on;
    std::vector<AgedReceivable> rows;
    // Always of the empty kind.
    AgedReceivable totals;
    std::optional<ReceivablesLedgerCheck> ledgerCheck;
    std::string balanceBasis;
    std::string agesBasis;
    std::string paidAheadBasis;
    std::string scopeBasis;

    static AgedReceivables fromJson(const Json& value);
};

struct StatementContact {
    std::string contactId;
    std::string name;
    std::string kind;

    static StatementContact fromJson(const Json& value);
    // The contacts under the reply's "contacts".
    static std::vector<StatementContact> listFromJson(const Json& reply);
};

struct StatementRow {
    std::string date;
    std::optional<std::string> document;
    std::string what;
    std::optional<std::string> added;
    std::optional<std::string> paid;
    std::string balance;

    static StatementRow fromJson(const Json& value);
};

struct CustomerStatement {
    std::string contactId;
    std::string name;
    std::string kind;
    std::optional<std::string> phone;
    std::optional<std::string> creditLimit;
    std::optional<std::string> balance;
    std::optional<std::string> available;
    std::optional<std::string> overLimit;
    std::optional<std::string> availableBasis;
    std::optional<std::string> overLimitBasis;
    std::optional<std::string> from;
    std::string to;
    std::optional<std::string> broughtForward;
    std::vector<StatementRow> rows;
    std::string closingBalance;
    std::string rowsBasis;
    std::string closingBalanceBasis;

    bool isCustomer() const { return kind == "Customer"; }

    static CustomerStatement fromJson(const Json& value);
};

struct ClaimSums {
    std::string claimed;
    std::string received;
    std::string withheld;
    std::string rejected;
    std::string open;

    static ClaimSums fromJson(const Json& value);
};

struct ClaimsReportCompany {
    std::string companyId;
    std::string name;
    ClaimSums sums;
    std::optional<std::string> expectedBy;
    // "Not sent" while the claim has not been sent.
    std::optional<std::string> expected;
    std::optional<std::string> expectedClaim;

    bool notSent() const { return expected == "Not sent" && !expectedBy; }

    static ClaimsReportCompany fromJson(const Json& value);
};

struct ClaimsCompanyChoice {
    std::string id;
    std::string name;
};

struct InsuranceClaimsReport {
    std::string from;
    std::string to;
    std::optional<std::string> companyId;
    std::vector<ClaimsCompanyChoice> companies;
    std::vector<ClaimsReportCompany> rows;
    ClaimSums totals;
    std::string claimsBasis;
    std::string openBasis;
    std::string expectedBasis;

    static InsuranceClaimsReport fromJson(const Json& value);
};

struct OpeningReceivable {
    // "CUSTOMER" for a customer; anything else is an insurance company.
    std::string kind;
    std::string name;
    std::string amount;
    std::optional<std::string> basis;
    std::optional<std::string> sales;
    std::optional<std::string> paid;
    std::optional<std::string> returned;
    std::optional<std::string> share;
    std::optional<std::string> discount;

    static OpeningReceivable fromJson(const Json& value);
};

struct OwedPart {
    std::string amount;
    std::string basis;
    // A JSON integer; anything else, a fractional number included, 0.
    std::int64_t count = 0;
    std::vector<std::string> names;

    static OwedPart fromJson(const Json& value);
};

struct OwedParts {
    OwedPart customers;
    OwedPart companies;
    OwedPart olderThan60;

    // None unless the value is an object.
    static std::optional<OwedParts> maybe(const Json& value);
    static OwedParts fromJson(const Json& value);
};

}  // namespace tovera
