/*
 * Accepts or refuses a quote by comparing it with the intent it answers, with amounts and
 * quantities compared as exact integer units rather than as text. The constructor freezes the
 * object first, then checks the header sum, the number of lines, each line against its intent
 * line, the line sums against the header, and last the money refund against the intent's
 * refund_id. A failed check throws, so no quote object exists unless it passed them all. The money
 * refund is not stored but worked out from the JSON on each call.
 */
#include "protocol/returns/paid_return_quote.h"

#include <unordered_set>
#include <vector>

#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

constexpr std::string_view kShareKeys[] = {"insurance_share", "account_refund", "points_refund"};

// A missing or non-text member counts as zero, but a text always goes through the parser, so an
// unreadable one does not quietly become zero here.
BigInteger shareUnits(const Json& quote, std::string_view key) {
    const Json* value = findMember(quote, key);
    if (value == nullptr || !value->is_string()) {
        return 0;
    }
    return ExactDecimal::parseUnits(value->get_ref<const std::string&>(), Money::kScale, Money::kDigits);
}

// The pointer leads into the caller's vector and is good only while that vector lives; checkQuote
// holds it in a local for the whole loop.
const Json* intentLineWithId(const std::vector<Json>& intentLines, const std::string& id) {
    for (const Json& line : intentLines) {
        if (line.at("id").get_ref<const std::string&>() == id) {
            return &line;
        }
    }
    return nullptr;
}

BigInteger allocationBaseUnits(const Json& intentLine) {
    BigInteger sum = 0;
    for (const Json& allocation : intentLine.at("allocations")) {
        sum += Quantity(allocation.at("base_unit_quantity").get<std::string>()).units();
    }
    return sum;
}

struct QuoteSums {
    BigInteger subtotal = 0;
    BigInteger tax = 0;
    BigInteger total = 0;
};

void checkQuoteLine(const Json& line, const std::vector<Json>& intentLines, std::unordered_set<std::string>& seen,
                    QuoteSums& sums) {
    if (!line.is_object()) {
        throw FormatException("Quote line object required");
    }
    receiptFields(line, {"id", "original_order_line_id", "sale_quantity", "base_unit_quantity",
                         "unit_price_snapshot", "discount_snapshot", "tax_snapshot", "line_total", "tax_total",
                         "subtotal"});
    const std::string id = receiptUuid(line, "id");
    const Json* intentLine = intentLineWithId(intentLines, id);
    // Refusing a repeated id, together with the equal line counts checked before the loop, makes
    // the match one to one: with three lines on each side, three different known ids leave no
    // intent line unanswered.
    if (!seen.insert(id).second || intentLine == nullptr) {
        throw FormatException("Quote line intent differs");
    }
    if (stringField(line, "original_order_line_id") !=
        intentLine->at("original_order_line_id").get_ref<const std::string&>()) {
        throw FormatException("Quote line intent differs");
    }
    const Quantity saleQuantity = receiptQuantity(line, "sale_quantity", true);
    if (saleQuantity.units() != Quantity(intentLine->at("sale_quantity").get<std::string>()).units()) {
        throw FormatException("Quote line intent differs");
    }
    // The intent states base units per allocation, so they are added up first: allocations of 6
    // and 4 need a base_unit_quantity of 10.
    if (receiptQuantity(line, "base_unit_quantity", true).units() != allocationBaseUnits(*intentLine)) {
        throw FormatException("Quote allocation base total differs");
    }
    const BigInteger subtotal = receiptMoney(line, "subtotal").units();
    const BigInteger tax = receiptMoney(line, "tax_total").units();
    const BigInteger total = receiptMoney(line, "line_total").units();
    // Called for its check alone; the unit price takes no part in the sums.
    receiptMoney(line, "unit_price_snapshot");
    if (subtotal + tax != total) {
        throw FormatException("Quote line money totals differ");
    }
    sums.subtotal += subtotal;
    sums.tax += tax;
    sums.total += total;
}

void checkQuote(const Json& quote, const PaidReturnIntent& intent) {
    receiptFields(quote, {"subtotal", "tax_total", "grand_total", "lines", "state_fingerprint"},
                  {"delivery_fee_refund", "insurance_share", "account_refund", "points_back", "points_taken",
                   "points_refund"});
    paidHashField(quote, "state_fingerprint");
    const BigInteger subtotal = receiptMoney(quote, "subtotal").units();
    const BigInteger tax = receiptMoney(quote, "tax_total").units();
    const BigInteger grand = receiptMoney(quote, "grand_total").units();
    const BigInteger deliveryRefund =
        findMember(quote, "delivery_fee_refund") == nullptr ? 0 : receiptMoney(quote, "delivery_fee_refund").units();
    if (subtotal + tax + deliveryRefund != grand) {
        throw FormatException("Paid-return quote header differs");
    }

    const std::vector<Json> intentLines = intent.lines();
    const Json& lines = quote.at("lines");
    if (!lines.is_array() || lines.size() != intentLines.size()) {
        throw FormatException("Original quote lines required");
    }
    std::unordered_set<std::string> seen;
    QuoteSums sums;
    for (const Json& line : lines) {
        checkQuoteLine(line, intentLines, seen, sums);
    }

    // The sums first: a quote that does not add up is refused as such, whatever its shares hold.
    if (sums.subtotal != subtotal || sums.tax != tax || sums.total + deliveryRefund != grand) {
        throw FormatException("Quote total/refund identity differs");
    }
    const BigInteger refund = PaidReturnQuote::moneyRefundOf(quote);
    const bool refundsMoney = !intent.toJson().at("refund_id").is_null();
    // A refund_id must be set exactly when money goes back. A grand total of 50.0000 with an
    // insurance_share of 50.0000 leaves 0, so refund_id must be null; with a share of 30.0000,
    // 20.0000 remains and it must not be null. Shares above the grand total make the refund
    // negative, which is refused.
    if (refund < 0 || (refund > 0) != refundsMoney) {
        throw FormatException("Quote total/refund identity differs");
    }
}

}  // namespace

std::string paidHashField(const Json& object, std::string_view key) {
    std::string text = stringField(object, key);
    if (!isSha256Hex(text)) {
        throw FormatException("Paid-return hash required");
    }
    return text;
}

PaidReturnQuote::PaidReturnQuote(const Json& object, const PaidReturnIntent& intent) : FrozenRecord(object) {
    checkQuote(toJson(), intent);
}

BigInteger PaidReturnQuote::moneyRefundOf(const Json& quote) {
    BigInteger refund = shareUnits(quote, "grand_total");
    for (const std::string_view key : kShareKeys) {
        refund -= shareUnits(quote, key);
    }
    return refund;
}

// Presence of a share key decides, not its amount: a share of zero still counts as credit, though
// moneyRefundOf subtracts nothing for it.
bool PaidReturnQuote::credit() const {
    const Json quote = toJson();
    for (const std::string_view key : kShareKeys) {
        if (quote.contains(key)) {
            return true;
        }
    }
    return false;
}

std::string PaidReturnQuote::hash() const { return WireJson::canonicalHash(toJson()); }

}  // namespace tovera
