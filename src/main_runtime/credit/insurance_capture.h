#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/credit/credit_payment_refused.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sales/credit_context.h"

// The order's insurance document (choice, card and the log of pricings) and the
// check of an insurance payment. Every document function returns a new object.
namespace tovera {

Json chooseInsurance(const Json& document, const std::optional<CreditCompany>& company, const std::string& copay);
Json withInsuranceCard(const Json& document, const std::optional<std::string>& approvalNumber,
                       const std::string& cardNumber, const std::string& memberName);
// Appends a pricing of the lines for the company; the log keeps the newest 20.
Json recordPricedLines(const Json& document, const std::vector<Json>& lines, const CreditCompany& company,
                       const std::string& requestId);
// Which lines were priced, at which prices and rules, whatever their order.
std::string pricedLinesKey(const std::vector<Json>& lines);

std::optional<CreditCompany> insuranceChoiceOf(const Json& document);
// The stored copay when it is a valid percent, else "0".
std::string insuranceCopayOf(const Json& document);
std::optional<InsuranceChoice> insuranceOnOrder(const std::optional<Json>& document);
std::optional<InsuranceCard> insuranceCardOf(const std::optional<Json>& document);

std::vector<std::string> pricingRequests(const std::optional<Json>& document);
// The company of the newest committed pricing when the lines still carry it.
std::optional<CreditCompany> pricedCompanyFrom(const std::optional<Json>& document, const std::vector<Json>& lines,
                                               const std::function<bool(const std::string&)>& committed);

// {"insurance": {...}} for the capture, or CreditPaymentRefused.
Json insuranceCaptureSnapshot(const std::vector<CreditCompany>& companies, const std::optional<Json>& entry,
                              const std::vector<Json>& lines, const std::optional<CreditCompany>& pricedCompany,
                              const BigInteger& amount);

}  // namespace tovera
