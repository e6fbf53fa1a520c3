/*
 * Assembles the JSON receipt of a closed order from facts the closing has already established.
 * closureReceipt indexes the credit companies once, turns each capture into a payment entry with
 * that index, and adds the totals, the loyalty section and the closing context. Amounts and
 * identities are taken from the facts; the figures computed here are the overpayment and the
 * loyalty balance.
 */
#include "main_runtime/sales/closure_receipt.h"

#include <map>

#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/sales/snapshot_fields.h"

namespace tovera {
namespace {

constexpr const char* kPendingUpload = "COMMITTED_PENDING_UPLOAD";

using CompaniesById = std::map<std::string, const CreditCompany*>;

// Companies are keyed by lower-cased id, and the first one wins if an id repeats. The map holds
// pointers and no copies, so the companies must outlive it. Without a credit snapshot it is empty
// and insurers go unnamed.
CompaniesById companiesOf(const std::optional<CreditSnapshot>& credit) {
    CompaniesById companies;
    if (!credit) return companies;
    for (const CreditCompany& company : credit->companies()) companies.emplace(lowerAscii(company.id), &company);
    return companies;
}

// An insurer that can't be found keeps its company_id with both names null, so the receipt still
// shows which company was meant. Missing details such as card_number also appear as null.
Json insuranceEntry(const Json& insurance, const CompaniesById& companies) {
    const Json& companyId = memberOrNull(insurance, "company_id");
    const auto found = companyId.is_string() ? companies.find(lowerAscii(companyId.get<std::string>()))
                                             : companies.end();
    const CreditCompany* company = found == companies.end() ? nullptr : found->second;
    Json entry = Json::object();
    entry["company_id"] = companyId;
    entry["company_name"] = company ? Json(company->name(false)) : Json();
    entry["company_name_ar"] = company ? Json(company->name(true)) : Json();
    for (const char* key : {"copay_percent", "discount_percent", "card_number", "member_name", "approval_number"}) {
        entry[key] = memberOrNull(insurance, key);
    }
    return entry;
}

Json paymentEntry(const PaymentCapture& capture, const CompaniesById& companies) {
    Json entry = capture.toJson();
    // This has to be a copy: the request is removed from the entry on the next line but is still
    // read further down for the percent and the credit kind.
    const Json request = entry.at("request_snapshot");
    entry.erase("request_snapshot");
    entry.erase("response_snapshot");
    const std::optional<Json> method = capture.paymentMethod();
    // A capture without a payment method keeps its own fields, minus the two snapshots, and gets
    // no name, kind, share or credit.
    if (!method) return entry;
    entry["name"] = memberOrNull(*method, "name");
    entry["kind"] = memberOrNull(*method, "kind");
    entry["share"] = moneyText(capture.share());
    if (const std::optional<std::string> percent = textOrNone(request, "entered_percent")) entry["percent"] = *percent;
    // Insurance is tested after on_account, so a request carrying both is marked INSURANCE. A
    // request with neither has no credit key.
    if (!isAbsentOrNull(request, "on_account")) entry["credit"] = "ON_ACCOUNT";
    const Json& insurance = memberOrNull(request, "insurance");
    if (insurance.is_object()) {
        entry["credit"] = "INSURANCE";
        entry["insurance"] = insuranceEntry(insurance, companies);
    }
    return entry;
}

// Dereferences the loyalty block, so callers must check it first, as closureReceipt does. The
// balance adds the points earned now to those available: 120 available and 15 earned give 135.
// Without a loyalty customer the available points count as 0, giving 15.
Json loyaltySection(const ClosureReceiptFacts& facts) {
    const Json& block = *facts.loyalty.block;
    const BigInteger earned = integerText(block.at("earned_points").get<std::string>());
    const BigInteger available = facts.loyaltyCustomer ? facts.loyaltyCustomer->available : BigInteger(0);
    return Json{{"earned", block.at("earned_points")},
                {"spent", facts.loyalty.spent.str()},
                {"spent_value", moneyText(facts.loyalty.paidWithPoints)},
                {"balance", BigInteger(available + earned).str()}};
}

}  // namespace

Json closureReceipt(const ClosureReceiptFacts& facts, const std::optional<CreditSnapshot>& credit) {
    const CompaniesById companies = companiesOf(credit);
    Json payments = Json::array();
    for (const PaymentCapture& capture : facts.captures) payments.push_back(paymentEntry(capture, companies));
    // The order and lines are passed through from the approval payload, which must hold both or
    // at() throws. Overpayment is captured minus grand total, so 50.00 taken for an order of 47.50
    // shows 2.50.
    Json receipt{{"order_id", facts.orderId},
                 {"approval_id", facts.approvalId},
                 {"closure_id", facts.closureId},
                 {"order", facts.approvalPayload.at("order")},
                 {"lines", facts.approvalPayload.at("lines")},
                 {"payments", std::move(payments)},
                 {"captured_total", moneyText(facts.capturedTotal)},
                 {"overpayment", moneyText(facts.capturedTotal - facts.grandTotal)}};
    // Without a loyalty block the key is left out entirely; it is not written as null.
    if (facts.loyalty.block) receipt["loyalty"] = loyaltySection(facts);
    receipt["closed_at"] = facts.context.at().text();
    receipt["execution_business_date"] = facts.context.businessDate();
    receipt["business_day_opening_id"] = facts.context.openingId();
    receipt["initiating_terminal_id"] = facts.context.terminalId();
    receipt["payment_policy_version"] = facts.paymentPolicyVersion;
    receipt["payment_policy_change_id"] = textOrNull(facts.paymentPolicyChangeId);
    receipt["local_state"] = kPendingUpload;
    return receipt;
}

}  // namespace tovera
