/*
 * Turns a counter's entered payment lines into shares of an order's total, and turns stored
 * payments back into the lines a receipt shows. PaymentSplit::of reads each entered line, matches
 * it to an offered method, settles percentage rounding and records the first problem it meets
 * instead of throwing for it. orderPaymentLines works in the other direction: it finds what each
 * payment counts for, takes the excess over the grand total off the plain payments, then fills the
 * display fields. Both do their sums in whole money units, so no floating point enters the totals.
 */
#include "main_runtime/sales/order_payments.h"

#include <algorithm>

#include "main_runtime/credit/credit_math.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// One hundredth of a currency unit, counted in money units of four decimals; percentage shares are
// rounded to whole multiples of it.
const BigInteger kPiastre = 100;

// A trimmed amount, percentage or cash text of at most 15 integer digits and 4
// decimals, in money units; none when unreadable.
std::optional<BigInteger> paymentNumber(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const std::string_view trimmed = trimWhiteSpace(*text);
    // The shape is checked before parsing, so unreadable text gives none here and the caller can
    // report it as a problem of the split.
    if (!matchDecimal(trimmed, {.integerDigits = 15, .fractionDigits = 4})) {
        return std::nullopt;
    }
    return ExactDecimal::parseUnits(trimmed, Money::kScale, Money::kDigits);
}

// A missing object, a missing member and a JSON null all count as holding no value, so callers may
// pass the result of a lookup unchecked.
bool holdsValue(const Json* object, std::string_view key) {
    const Json* value = object != nullptr ? findMember(*object, key) : nullptr;
    return value != nullptr && !value->is_null();
}

// The part of the order a payment counts for.
BigInteger countedAmount(const Json& payment) {
    // The sources are tried in order: the payment's own share, then the allocated amount in its
    // request, then its full amount. A share that is present but not text goes straight to the
    // full amount.
    const Json* value = findMember(payment, "share");
    if (value == nullptr || value->is_null()) {
        const Json* request = findMember(payment, "request_snapshot");
        value = request != nullptr && request->is_object() ? findMember(*request, "allocated_amount") : nullptr;
    }
    if (value == nullptr || !value->is_string()) {
        value = findMember(payment, "amount");
    }
    // Only the full amount can arrive here as something other than text; a payment with no usable
    // source counts as zero.
    const std::string text =
        value == nullptr ? "0" : (value->is_string() ? value->get<std::string>() : WireJson::javascript(*value));
    return ExactDecimal::parseUnits(text, Money::kScale, Money::kDigits);
}

}  // namespace

// No cash received, or cash equal to or below the share, gives zero rather than a negative change.
BigInteger PaymentShare::change() const { return received && *received > amount ? *received - amount : BigInteger(0); }

std::string_view problemName(PaymentSplitProblem problem) {
    switch (problem) {
        case PaymentSplitProblem::unknownMethod:
            return "unknownMethod";
        case PaymentSplitProblem::methodTwice:
            return "methodTwice";
        case PaymentSplitProblem::badAmount:
            return "badAmount";
        case PaymentSplitProblem::badPercent:
            return "badPercent";
        case PaymentSplitProblem::receivedTooLittle:
            return "receivedTooLittle";
        case PaymentSplitProblem::changeNotCash:
            return "changeNotCash";
        case PaymentSplitProblem::noLines:
            return "noLines";
        case PaymentSplitProblem::leftToAllocate:
            return "leftToAllocate";
        case PaymentSplitProblem::overTotal:
            return "overTotal";
    }
    // Reached only by a value outside the enumerators, since the switch returns for every named
    // one.
    return "noLines";
}

BigInteger PaymentSplit::allocated() const {
    BigInteger sum = 0;
    for (const PaymentShare& share : shares_) {
        sum += share.amount;
    }
    return sum;
}

PaymentSplit PaymentSplit::of(const BigInteger& total, const std::vector<PaymentLine>& lines,
                              const std::vector<PaymentMethodRef>& methods) {
    std::optional<PaymentSplitProblem> problem;
    // Keeps the first problem and ignores later ones, so the order of the checks below decides
    // which one is reported.
    auto meet = [&](PaymentSplitProblem met) {
        if (!problem) {
            problem = met;
        }
    };
    std::vector<PaymentShare> shares;
    std::vector<std::string> usedMethods;
    std::optional<std::size_t> lastPercentShare;
    std::size_t percentShares = 0;
    for (const PaymentLine& line : lines) {
        const PaymentMethodRef* method = nullptr;
        for (const PaymentMethodRef& offered : methods) {
            if (offered.id() == line.methodId()) {
                method = &offered;
                break;
            }
        }
        // A line with an unknown method adds no share, while a line with any other problem still
        // adds one, so the shares can be fewer than the lines.
        if (method == nullptr) {
            meet(PaymentSplitProblem::unknownMethod);
            continue;
        }
        if (std::find(usedMethods.begin(), usedMethods.end(), method->id()) != usedMethods.end()) {
            meet(PaymentSplitProblem::methodTwice);
        }
        usedMethods.push_back(method->id());
        BigInteger amount = 0;
        std::optional<std::string> label;
        if (!line.percent()) {
            const auto read = paymentNumber(line.amount());
            if (read && read->sign() > 0) {
                amount = *read;
            } else {
                meet(PaymentSplitProblem::badAmount);
            }
        } else {
            const auto percent = paymentNumber(line.percent());
            // The percentage is held with four decimals too, so 100 percent is 100 * 10000 units.
            if (percent && percent->sign() > 0 && *percent <= 100 * 10000) {
                // Dividing by 100000000 gives whole hundredths. A total of 200.00 is 2000000 units
                // and 12.5 percent is 125000; the quotient is 2500 hundredths, which times 100 is
                // 250000 units, or 25.00.
                amount = roundQuotient(total * *percent, BigInteger(100000000), Rounding::halfAwayFromZero) * kPiastre;
                label = percentLabel(moneyText(*percent));
                // The index is taken before the push below, so it is the place this share is about
                // to get.
                lastPercentShare = shares.size();
                ++percentShares;
            } else {
                meet(PaymentSplitProblem::badPercent);
            }
        }
        std::optional<BigInteger> received;
        if (line.received() && !isBlank(*line.received())) {
            received = paymentNumber(line.received());
            // Text in the received field is refused for a method that gives no change, even when
            // it equals the amount.
            if (!method->givesChange()) {
                meet(PaymentSplitProblem::changeNotCash);
            } else if (!received || *received < amount) {
                meet(PaymentSplitProblem::receivedTooLittle);
            }
        }
        shares.push_back({*method, std::move(amount), std::move(label), std::move(received)});
    }
    // Rounding each percentage can leave a small gap, which the last percentage share takes. Three
    // shares of 33.3333 percent of 100.00 come to 33.33 each, so the last becomes 33.34.
    if (lastPercentShare) {
        BigInteger residue = total;
        for (const PaymentShare& share : shares) {
            residue -= share.amount;
        }
        // Only a gap below one hundredth per percentage share counts as rounding; a larger one
        // stays and is reported as leftToAllocate or overTotal.
        if (!residue.is_zero() && abs(residue) < kPiastre * percentShares) {
            shares[*lastPercentShare].amount += residue;
        }
    }
    // Checked after the gap is settled, because a valid percentage can still round to nothing: 0.1
    // percent of 1.00 is 0.00.
    for (const PaymentShare& share : shares) {
        if (share.percentLabel && share.amount.sign() <= 0) {
            meet(PaymentSplitProblem::badPercent);
        }
    }
    if (shares.empty()) {
        meet(PaymentSplitProblem::noLines);
    }
    PaymentSplit split(std::move(shares), total, problem);
    // The sum is judged only when the lines themselves are sound, so a bad line is not reported as
    // a wrong total.
    if (!split.problem_) {
        const BigInteger remaining = split.remaining();
        if (remaining.sign() > 0) {
            split.problem_ = PaymentSplitProblem::leftToAllocate;
        } else if (remaining.sign() < 0) {
            split.problem_ = PaymentSplitProblem::overTotal;
        }
    }
    return split;
}

std::vector<OrderPaymentLine> orderPaymentLines(const std::vector<Json>& payments, const std::string& grandTotal) {
    std::vector<BigInteger> counted;
    // Starting from the negated grand total, adding every counted amount leaves the excess; a
    // negative result means the payments fall short and nothing is taken off.
    BigInteger over = -ExactDecimal::parseUnits(grandTotal, Money::kScale, Money::kDigits);
    for (const Json& payment : payments) {
        counted.push_back(countedAmount(payment));
        over += counted.back();
    }
    // A payment with an explicit share or a chosen payment method already has its part fixed, so
    // it is left out of the reduction.
    auto plain = [&](std::size_t at) {
        const Json* request = findMember(payments[at], "request_snapshot");
        return !holdsValue(&payments[at], "share") && !holdsValue(request, "payment_method");
    };
    // Change handed back comes off the plain payments, cash first, latest first.
    for (const bool cash : {true, false}) {
        // With a total of 80.00 and one plain cash payment of 100.00, the excess is 20.00 and the
        // cash line drops to 80.00. Excess that the plain payments cannot absorb stays in the
        // lines.
        for (std::size_t at = payments.size(); at-- > 0 && over.sign() > 0;) {
            if (plain(at) && memberIs(payments[at], "method", "CASH") == cash) {
                const BigInteger back = over < counted[at] ? over : counted[at];
                counted[at] -= back;
                over -= back;
            }
        }
    }
    std::vector<OrderPaymentLine> lines;
    for (std::size_t at = 0; at < payments.size(); ++at) {
        // A payment that was handed back in full has no line of its own.
        if (counted[at].sign() <= 0) {
            continue;
        }
        const Json& payment = payments[at];
        const Json* requestMember = findMember(payment, "request_snapshot");
        // A missing or malformed request becomes an empty object, so the lookups below need no
        // further checks.
        const Json request = requestMember != nullptr && requestMember->is_object() ? *requestMember : Json::object();
        const Json* method = lenientNullableObject(request, "payment_method");
        const Json* insurance = lenientNullableObject(payment, "insurance");
        OrderPaymentLine line;
        line.name = lenientNullableText(payment, "name");
        if (!line.name && method != nullptr) {
            line.name = lenientNullableText(*method, "name");
        }
        line.amount = moneyText(counted[at]);
        line.percent = lenientNullableText(payment, "percent");
        if (!line.percent) {
            line.percent = lenientNullableText(request, "entered_percent");
        }
        line.method = lenientNullableText(payment, "method");
        line.captureId = lenientNullableText(payment, "id");
        line.creditKind = lenientNullableText(payment, "credit");
        // An explicit credit kind wins; otherwise it is derived from the request, with on_account
        // taking precedence over insurance.
        if (!line.creditKind && holdsValue(&request, "on_account")) {
            line.creditKind = "ON_ACCOUNT";
        } else if (!line.creditKind && holdsValue(&request, "insurance")) {
            line.creditKind = "INSURANCE";
        }
        if (insurance != nullptr) {
            line.insurerName = lenientNullableText(*insurance, "company_name");
            line.insurerNameAr = lenientNullableText(*insurance, "company_name_ar");
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace tovera
