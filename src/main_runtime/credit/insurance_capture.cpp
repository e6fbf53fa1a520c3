/*
 * Keeps an order's insurance document (choice, card and log of pricings) and builds the snapshot
 * for an insurance payment from an entry and the order lines. The document functions work on
 * copies, so a caller must store what they return. recordPricedLines logs a hash of the priced
 * lines with the company and request id; pricedCompanyFrom later recomputes that hash and names
 * the company only if the newest committed entry still matches. insuranceCaptureSnapshot takes
 * such a company as an argument, checks the entry against it or the company list, and refuses by
 * throwing CreditPaymentRefused.
 */
#include "main_runtime/credit/insurance_capture.h"

#include <algorithm>
#include <utility>

#include "main_runtime/credit/credit_math.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/sales/snapshot_fields.h"

namespace tovera {
namespace {

constexpr std::size_t kPricedLogSize = 20;

// Only an object counts as a price; with a missing or null insurance_price the line is treated as
// sold at its normal price.
bool priced(const Json& line) { return memberOrNull(line, "insurance_price").is_object(); }

// Reduces a money text to its integer units, so that the key depends on the amount and not on how
// it is written.
Json moneyUnitsOrNull(const Json& value) {
    if (!value.is_string()) return nullptr;
    return Money(value.get<std::string>()).units().str();
}

// Returns a copy, and an empty array when the log is missing or not an array, so callers can loop
// without a check.
Json pricedLog(const Json& document) {
    const Json& log = memberOrNull(document, "priced_log");
    return log.is_array() ? log : Json::array();
}

// Throws instead of assuming a default, because the sequence decides which pricing is the newest
// and which ones are dropped.
std::int64_t seqOf(const Json& entry) {
    const std::optional<std::int64_t> seq = jsonInt64Member(entry, "seq");
    if (!seq) throw FormatException("Expected integer seq");
    return *seq;
}

// The member as text, empty when absent or null.
std::string textOrEmpty(const Json& entry, std::string_view key) {
    const Json& value = memberOrNull(entry, key);
    return value.is_null() ? std::string() : ordinaryText(value);
}

// Trimming makes a blank-only entry count as empty in the checks of insuranceCaptureSnapshot.
std::string trimmedText(const Json& entry, std::string_view key) {
    return std::string(trimWhiteSpace(textOrEmpty(entry, key)));
}

}  // namespace

// Clearing the choice stores an explicit null instead of removing the member. That lets
// insuranceChoiceOf tell a cleared choice from a document without "choice", where it falls back to
// "company".
Json chooseInsurance(const Json& document, const std::optional<CreditCompany>& company, const std::string& copay) {
    Json chosen = document;
    chosen["choice"] = company ? company->toJson() : Json(nullptr);
    chosen["copay_percent"] = company ? Json(percentLabel(copay)) : Json(nullptr);
    return chosen;
}

Json withInsuranceCard(const Json& document, const std::optional<std::string>& approvalNumber,
                       const std::string& cardNumber, const std::string& memberName) {
    Json carded = document;
    carded["card"] = Json{
        {"card_number", cardNumber}, {"member_name", memberName}, {"approval_number", textOrNull(approvalNumber)}};
    return carded;
}

// The new entry takes the largest sequence plus one, not the log's size, because old entries get
// dropped. With 20 entries numbered 5 to 24, the new one gets 25, entry 5 is dropped and 6 to 25
// remain.
Json recordPricedLines(const Json& document, const std::vector<Json>& lines, const CreditCompany& company,
                       const std::string& requestId) {
    std::vector<Json> entries;
    std::int64_t largest = 0;
    for (const Json& entry : pricedLog(document)) {
        largest = std::max(largest, seqOf(entry));
        entries.push_back(entry);
    }
    entries.push_back(Json{{"seq", largest + 1},
                           {"request_id", requestId},
                           {"key", pricedLinesKey(lines)},
                           {"company", company.toJson()}});
    // Sorting must come before the trimming, which cuts from the front and so has to find the
    // lowest sequences there.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Json& a, const Json& b) { return seqOf(a) < seqOf(b); });
    // The comparison guards the unsigned subtraction: 3 entries minus 20 would wrap to a huge
    // number and drop the whole log.
    const std::size_t drop = entries.size() > kPricedLogSize ? entries.size() - kPricedLogSize : 0;
    Json log = Json::array();
    for (std::size_t at = drop; at < entries.size(); ++at) log.push_back(std::move(entries[at]));
    Json logged = document;
    logged["priced_log"] = std::move(log);
    return logged;
}

// Hashes id, unit price, rule and both price figures of each priced line. Quantities and unpriced
// lines are left out, so changing those keeps the key. Adding, removing or reordering a field here
// changes the hashes, and keys already stored in logs would no longer match.
std::string pricedLinesKey(const std::vector<Json>& lines) {
    std::vector<Json> keyed;
    for (const Json& line : lines) {
        if (!priced(line)) continue;
        const Json& price = memberOrNull(line, "insurance_price");
        keyed.push_back(Json::array({lowerAscii(ordinaryText(memberOrNull(line, "id"))),
                                     moneyUnitsOrNull(memberOrNull(line, "unit_price_snapshot")),
                                     ordinaryText(memberOrNull(price, "rule")),
                                     moneyUnitsOrNull(memberOrNull(price, "market_price")),
                                     moneyUnitsOrNull(memberOrNull(price, "last_batch_price"))}));
    }
    // Ordering by lower-cased id makes the hash independent of the order in which the lines
    // arrive.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Json& a, const Json& b) { return a[0].get<std::string>() < b[0].get<std::string>(); });
    Json list = Json::array();
    for (Json& entry : keyed) list.push_back(std::move(entry));
    return WireJson::canonicalHash(list);
}

// A "choice" member wins even when it is null; "company" is read only if "choice" is absent.
std::optional<CreditCompany> insuranceChoiceOf(const Json& document) {
    const Json* choice = findMember(document, "choice");
    const Json& company = choice != nullptr ? *choice : memberOrNull(document, "company");
    if (!company.is_object()) return std::nullopt;
    return CreditCompany::fromJson(company);
}

std::string insuranceCopayOf(const Json& document) {
    const Json& copay = memberOrNull(document, "copay_percent");
    return copay.is_string() && validPercent(copay.get<std::string>()) ? copay.get<std::string>() : "0";
}

std::optional<InsuranceChoice> insuranceOnOrder(const std::optional<Json>& document) {
    if (!document) return std::nullopt;
    std::optional<CreditCompany> company = insuranceChoiceOf(*document);
    if (!company) return std::nullopt;
    return InsuranceChoice{std::move(*company), insuranceCopayOf(*document)};
}

// Number and member name must both be strings or there is no card at all; only the approval number
// may be missing. Empty strings are accepted here.
std::optional<InsuranceCard> insuranceCardOf(const std::optional<Json>& document) {
    if (!document) return std::nullopt;
    const Json& card = memberOrNull(*document, "card");
    if (!card.is_object()) return std::nullopt;
    const Json& number = memberOrNull(card, "card_number");
    const Json& member = memberOrNull(card, "member_name");
    if (!number.is_string() || !member.is_string()) return std::nullopt;
    const Json& approval = memberOrNull(card, "approval_number");
    return InsuranceCard{.approvalNumber = approval.is_string() ? std::optional(approval.get<std::string>())
                                                                : std::nullopt,
                         .cardNumber = number.get<std::string>(),
                         .memberName = member.get<std::string>()};
}

// Gives one id per log entry in stored order, with uncommitted and repeated ones included.
std::vector<std::string> pricingRequests(const std::optional<Json>& document) {
    std::vector<std::string> requests;
    if (!document) return requests;
    for (const Json& entry : pricedLog(*document)) requests.push_back(ordinaryText(memberOrNull(entry, "request_id")));
    return requests;
}

// Walks the log from the newest entry down and lets the first committed one decide. If 7 is
// uncommitted, 6 is committed with another key and 5 is committed with the right key, the result
// is none, because pricing 6 replaced 5.
std::optional<CreditCompany> pricedCompanyFrom(const std::optional<Json>& document, const std::vector<Json>& lines,
                                               const std::function<bool(const std::string&)>& committed) {
    if (!document || std::none_of(lines.begin(), lines.end(), priced)) return std::nullopt;
    const std::string key = pricedLinesKey(lines);
    // Held in a variable because pricedLog returns a copy, and begin and end must come from the
    // same array.
    const Json log = pricedLog(*document);
    std::vector<Json> entries(log.begin(), log.end());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Json& a, const Json& b) { return seqOf(a) > seqOf(b); });
    for (const Json& entry : entries) {
        if (!committed(ordinaryText(memberOrNull(entry, "request_id")))) continue;
        if (memberIs(entry, "key", key)) return CreditCompany::fromJson(memberOrNull(entry, "company"));
        return std::nullopt;
    }
    // The plain "company" member counts only for documents without a log member. A log that is
    // present but has no committed entry, even an empty one, gives no company.
    if (findMember(*document, "priced_log") != nullptr) return std::nullopt;
    const Json& older = memberOrNull(*document, "company");
    if (!older.is_object()) return std::nullopt;
    return CreditCompany::fromJson(older);
}

// The order of the checks decides which refusal code is reported when several things are wrong.
// The company id is compared exactly as entered, without trimming or change of case.
Json insuranceCaptureSnapshot(const std::vector<CreditCompany>& companies, const std::optional<Json>& entry,
                              const std::vector<Json>& lines, const std::optional<CreditCompany>& pricedCompany,
                              const BigInteger& amount) {
    if (!entry) throw CreditPaymentRefused("INSURANCE_DETAILS_REQUIRED");
    const std::string card = trimmedText(*entry, "card_number");
    const std::string member = trimmedText(*entry, "member_name");
    const std::string approval = trimmedText(*entry, "approval_number");
    const std::string copay = trimmedText(*entry, "copay_percent");
    const std::string companyId = textOrEmpty(*entry, "company_id");
    const bool linesPriced = std::any_of(lines.begin(), lines.end(), priced);

    std::optional<CreditCompany> company;
    if (linesPriced) {
        // Lines already priced for a company bind the payment to that company and to a zero copay.
        // validPercent runs first, so zeroPercent sees only a valid percent.
        if (!pricedCompany || companyId != pricedCompany->id || !validPercent(copay) || !zeroPercent(copay)) {
            throw CreditPaymentRefused("INSURANCE_PRICE_COMPANY");
        }
        company = pricedCompany;
    } else {
        // Unpriced lines may use any active company in the list. Without a match the company stays
        // empty and is refused below as missing details.
        const auto found = std::find_if(companies.begin(), companies.end(), [&](const CreditCompany& candidate) {
            return candidate.active && candidate.id == companyId;
        });
        if (found != companies.end()) company = *found;
    }
    if (!company || card.empty() || member.empty() || !validPercent(copay)) {
        throw CreditPaymentRefused("INSURANCE_DETAILS_REQUIRED");
    }
    if (company->approvalRequired && approval.empty()) throw CreditPaymentRefused("APPROVAL_NUMBER_REQUIRED");
    // A company that charges market prices needs priced lines when the copay is zero; with a copay
    // above zero the normal prices are accepted.
    if (!linesPriced && company->chargesMarketPrice && zeroPercent(copay)) {
        throw CreditPaymentRefused("INSURANCE_PRICE_NOT_SET");
    }
    BigInteger total = 0;
    for (const Json& line : lines) total += Money(stringField(line, "line_total")).units();
    // The share is recomputed from the line totals in whole money units and must equal the amount
    // exactly; a difference of one unit is refused.
    const InsuranceAmounts amounts = insuranceAmounts(total, copay, company->discountPercent);
    if (amounts.share != amount) throw CreditPaymentRefused("INSURANCE_AMOUNTS_MISMATCH");

    // Every line gets an entry, so unpriced ones are recorded too, with rule "NORMAL" and null
    // figures.
    Json linePrices = Json::array();
    for (const Json& line : lines) {
        const Json& price = memberOrNull(line, "insurance_price");
        const bool hasPrice = price.is_object();
        linePrices.push_back(Json{{"order_line_id", stringField(line, "id")},
                                  {"price", stringField(line, "unit_price_snapshot")},
                                  {"rule", hasPrice ? memberOrNull(price, "rule") : Json("NORMAL")},
                                  {"market_price", hasPrice ? memberOrNull(price, "market_price") : Json(nullptr)},
                                  {"last_batch_price",
                                   hasPrice ? memberOrNull(price, "last_batch_price") : Json(nullptr)}});
    }
    // Priced lines set charges_market_price to true even if the company's own flag is false. An
    // empty approval number is stored as null.
    return Json{{"insurance",
                 {{"company_id", company->id},
                  {"card_number", card},
                  {"member_name", member},
                  {"approval_number", approval.empty() ? Json(nullptr) : Json(approval)},
                  {"approval_required", company->approvalRequired},
                  {"charges_market_price", linesPriced || company->chargesMarketPrice},
                  {"copay_percent", percentLabel(copay)},
                  {"discount_percent", company->discountPercent},
                  {"share", moneyText(amounts.share)},
                  {"discount", moneyText(amounts.discount)},
                  {"claimed", moneyText(amounts.claimed)},
                  {"line_prices", std::move(linePrices)}}}};
}

}  // namespace tovera
