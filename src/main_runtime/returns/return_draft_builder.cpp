/*
 * Turns a chosen set of lot portions into a paid return intent, working in whole units: millionths
 * for quantities, ten-thousandths for money. build groups the portions by sale line, converts each
 * to base units, checks it against what its allocation still has left, and prices each line once
 * for all its portions. It then adds the delivery fee if the whole sale is back, checks the refund
 * cap, and lets creditRefund and refundSplit decide where the money goes. Both need the per-line
 * figures gathered in the loop, so they run after it. The checks throw StateError, so a refused
 * draft yields no intent.
 */
#include "main_runtime/returns/return_draft_builder.h"

#include <algorithm>
#include <set>

#include "main_runtime/credit/credit_math.h"
#include "main_runtime/returns/original_return_sale.h"
#include "main_runtime/returns/return_math.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/failures.h"
#include "protocol/core/json_text.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"
#include "protocol/returns/paid_return_intent.h"

namespace tovera {
namespace {

// Multiplying two quantities in millionths gives a result a million times too large, and dividing
// by this brings it back. 0.5 times 10 is 500000 * 10000000, and after the division 5000000, which
// is 5.
const BigInteger kMillion = 1000000;

// Texts become whole units so that sums and comparisons stay exact: 12.5000 becomes 125000.
BigInteger money(const std::string& text) { return ExactDecimal::parseUnits(text, Money::kScale, Money::kDigits); }
BigInteger quantity(const std::string& text) {
    return ExactDecimal::parseUnits(text, Quantity::kScale, Quantity::kDigits);
}
std::string quantityText(const BigInteger& units) { return Quantity::fromUnits(units).toWire(); }

// A repeated id is refused like an absent one, with the same message, so no caller works on an
// arbitrary first match. The result points into list, which must outlive it.
const Json& soleWithId(const Json& list, const std::string& id, const char* missing) {
    const Json* found = nullptr;
    for (const Json& entry : list) {
        if (!memberIs(entry, "id", id)) continue;
        if (found != nullptr) throw StateError(missing);
        found = &entry;
    }
    if (found == nullptr) throw StateError(missing);
    return *found;
}

// Both the id and the line must match, so a portion naming an allocation of another line is
// refused.
const Json& soleAllocation(const Json& allocations, const std::string& id, const std::string& lineId) {
    const Json* found = nullptr;
    for (const Json& allocation : allocations) {
        if (!memberIs(allocation, "id", id) || !memberIs(allocation, "order_line_id", lineId)) continue;
        if (found != nullptr) throw StateError("Only original sale allocation may restore");
        found = &allocation;
    }
    if (found == nullptr) throw StateError("Only original sale allocation may restore");
    return *found;
}

// A prior figure of the line, or "0" when the line has none.
std::string priorOf(const Json& priorLines, const std::string& lineId, std::string_view key) {
    const Json* pair = findMember(priorLines, lineId);
    if (pair == nullptr || !pair->is_object()) return "0";
    return stringField(*pair, key);
}

// An allocation without an entry counts as having had nothing restored.
std::string priorAllocation(const Json& priorAllocations, const std::string& id) {
    const Json* total = findMember(priorAllocations, id);
    return total == nullptr ? "0" : total->get<std::string>();
}

struct LineGroup {
    std::string lineId;
    std::vector<const ReturnDraftPortion*> portions;
};

// Groups keep the order in which lines first appear in the draft, and the intent's lines follow
// it. They hold pointers into portions, so that vector must stay alive and unchanged while they
// are used.
std::vector<LineGroup> groupByLine(const std::vector<ReturnDraftPortion>& portions) {
    std::vector<LineGroup> groups;
    std::set<std::string> allocations;
    for (const ReturnDraftPortion& portion : portions) {
        // build compares each portion with the allocation's earlier total, not with other portions
        // of the same draft. Two portions of 6 from an allocation of 10 would each pass there, so
        // a repeated allocation is refused here.
        if (!allocations.insert(portion.saleAllocationId).second) throw StateError("Duplicate original portion");
        auto at = std::find_if(groups.begin(), groups.end(),
                               [&](const LineGroup& group) { return group.lineId == portion.orderLineId; });
        if (at == groups.end()) at = groups.insert(groups.end(), LineGroup{portion.orderLineId, {}});
        at->portions.push_back(&portion);
    }
    return groups;
}

}  // namespace

PaidReturnIntent ReturnDraftBuilder::build(const ReturnDraft& draft, const MainSaleContext& context,
                                           const OriginalReturnSale& sale) {
    requireUuidId(draft.createdByUserId());
    // The draft must name this very sale, and only a closed or partly returned sale can take a
    // return.
    if (draft.orderId() != sale.orderId() || draft.portions().empty() ||
        (sale.status() != "CLOSED" && sale.status() != "RETURNED_PARTIALLY")) {
        throw StateError("One original paid order and positive portions required");
    }
    // The references below point into this local value, so it must live through the loop and the
    // delivery fee check.
    const Json data = sale.data();
    const Json& saleLines = objectListField(data, "lines");
    const Json& saleAllocations = objectListField(data, "allocations");
    const Json& priorLines = objectField(data, "prior_lines");
    const Json& priorAllocations = objectField(data, "prior_allocations");
    // Without a note nothing is written off; with one, any pack other than SEALED causes a
    // write-off.
    const bool writeOff = draft.returnNote() && !memberIs(*draft.returnNote(), "pack", "SEALED");

    BigInteger refundTotal = 0;
    std::map<std::string, BigInteger> returnedByLine;
    std::vector<ReturnedLineRecord> records;
    Json intentLines = Json::array();
    for (const LineGroup& group : groupByLine(draft.portions())) {
        const Json& line = soleWithId(saleLines, group.lineId, "Original sale line unavailable");
        const BigInteger conversion = quantity(stringField(line, "conversion_factor_snapshot"));
        if (conversion <= 0) throw StateError("Original positive conversion required");

        BigInteger returnedNow = 0;
        Json allocations = Json::array();
        for (const ReturnDraftPortion* portion : group.portions) {
            const Json& allocation = soleAllocation(saleAllocations, portion->saleAllocationId, group.lineId);
            const BigInteger typed = quantity(portion->quantity);
            const BigInteger product = typed * conversion;
            // The base quantity must come out in whole millionths, because a rounded one would
            // restore a different amount than was returned. 0.333333 with a factor of 0.5 leaves a
            // remainder of 500000 and is refused.
            if (typed <= 0 || product % kMillion != 0) throw StateError("Exact positive portion conversion required");
            const BigInteger base = product / kMillion;
            const BigInteger restored = quantity(priorAllocation(priorAllocations, portion->saleAllocationId));
            // Earlier returns and this one together may not exceed what the allocation supplied.
            // With 10 sold from the lot and 4 already restored, 6 passes and 7 throws.
            if (base <= 0 || restored + base > quantity(stringField(allocation, "base_unit_quantity"))) {
                throw StateError("Original remaining lot portion exceeded");
            }
            Json restoration{{"id", newId()},
                             {"sale_allocation_id", portion->saleAllocationId},
                             {"inventory_lot_id", stringField(allocation, "inventory_lot_id")},
                             {"branch_batch_stock_id", stringField(line, "branch_batch_stock_id")},
                             {"movement_id", newId()},
                             {"base_unit_quantity", quantityText(base)}};
            // The write-off id comes in addition to movement_id, which is set either way.
            if (writeOff) restoration["write_off_movement_id"] = newId();
            allocations.push_back(std::move(restoration));
            returnedNow += typed;
        }
        const std::string soldQuantity = stringField(line, "sale_quantity");
        const std::string lineTotal = stringField(line, "line_total");
        // The line is priced once for the sum of its portions, so rounding does not depend on how
        // many lots they came from. For a line of 3 at 10.0000, returning 2 gives 6.6667, while
        // two separate calls with the same prior figures would give 3.3333 each. The tax argument
        // is zero because only gross is used.
        const BigInteger gross = money(ReturnMath::portion(lineTotal, soldQuantity, "0.0000", quantityText(returnedNow),
                                                          priorOf(priorLines, group.lineId, "refunded_amount"),
                                                          priorOf(priorLines, group.lineId, "returned_quantity"))
                                           .gross);
        refundTotal += gross;
        returnedByLine[group.lineId] = returnedNow;
        // The record carries base units while returnedByLine keeps sale units. The division is
        // exact, since each portion's product was already a multiple of kMillion.
        records.push_back(ReturnedLineRecord{returnedNow * conversion / kMillion, group.lineId, gross});
        intentLines.push_back(Json{{"id", newId()},
                                   {"original_order_line_id", group.lineId},
                                   {"sale_quantity", quantityText(returnedNow)},
                                   {"allocations", std::move(allocations)}});
    }

    if (sale.deliveryFeeRefund()) {
        // The fee goes back only once every line of the sale, including those not in this draft,
        // is fully returned. Earlier returns count: a line of 3 with 2 back before and 1 now is
        // complete.
        const bool wholeSaleBack = std::all_of(saleLines.begin(), saleLines.end(), [&](const Json& line) {
            const std::string id = stringField(line, "id");
            const auto now = returnedByLine.find(id);
            const BigInteger back = quantity(priorOf(priorLines, id, "returned_quantity")) +
                                    (now == returnedByLine.end() ? BigInteger(0) : now->second);
            return back >= quantity(stringField(line, "sale_quantity"));
        });
        if (wholeSaleBack) refundTotal += money(*sale.deliveryFeeRefund());
    }
    // The cap is tested after the fee is added, so the fee cannot carry the refund past what the
    // sale can still give back.
    if (refundTotal > money(ReturnMath::remainingRefund(sale.capturedTotal(), sale.grandTotal(),
                                                          sale.priorGrandTotal()))) {
        throw StateError("Recorded remaining refund cap exceeded");
    }

    const CreditRefund credit = creditRefund(sale, refundTotal, records, draft.toAccount());
    // When the account and the insurer absorb the whole refund, no money moves: there is no refund
    // id and no split, and refund_method stays CASH.
    const std::optional<std::string> refundId = credit.money != 0 ? std::optional<std::string>(newId()) : std::nullopt;
    // The full refundTotal can be passed because refundSplit turns down any sale with a credit
    // payment, so a split never meets an insurance share.
    const std::optional<Json> split =
        refundId ? refundSplit(sale, returnedByLine, refundTotal, *refundId) : std::nullopt;

    Json intent{{"id", newId()},
                {"return_id", newId()},
                {"event_id", newId()},
                {"original_order_id", draft.orderId()},
                {"created_by_user_id", draft.createdByUserId()},
                {"originating_terminal_id", context.terminalId()},
                {"business_date", context.businessDate()},
                {"business_day_opening_id", context.openingId()},
                {"refund_method", split ? "ORDER_PAYMENTS" : "CASH"},
                {"refund_id", textOrNull(refundId)}};
    // The account fields appear only when something goes to the account, so their absence means no
    // account refund.
    if (credit.account > 0) {
        intent["refund_to"] = "ACCOUNT";
        intent["account_amount"] = moneyText(credit.account);
    }
    if (split) intent["refund_split"] = *split;
    intent["correlation_id"] = newId();
    if (draft.returnNote()) intent["return_note"] = *draft.returnNote();
    intent["lines"] = std::move(intentLines);
    return PaidReturnIntent(intent);
}

// An empty result is not an error: build then records the refund as CASH. A split needs every
// condition below to hold, since the original shares fit only a refund of the entire sale.
std::optional<Json> ReturnDraftBuilder::refundSplit(const OriginalReturnSale& sale,
                                                    const std::map<std::string, BigInteger>& returnedByLine,
                                                    const BigInteger& refundTotal, const std::string& refundId) {
    const std::vector<Json> payments = sale.payments();
    if (sale.status() != "CLOSED" || money(sale.priorGrandTotal()) != 0 || refundTotal != money(sale.grandTotal()) ||
        payments.empty()) {
        return std::nullopt;
    }
    bool allCash = true;
    for (const Json& payment : payments) {
        // One payment without a share, or with any credit member, rules out the split for the
        // whole sale.
        if (textMember(payment, "share") == nullptr || findMember(payment, "credit") != nullptr) return std::nullopt;
        allCash = allCash && memberIs(payment, "method", "CASH");
    }
    // A sale paid wholly in cash needs no split, as CASH already describes its refund.
    if (allCash) return std::nullopt;
    for (const Json& line : sale.lines()) {
        const auto now = returnedByLine.find(stringField(line, "id"));
        // Unlike the delivery fee check, this counts the present draft alone and requires exact
        // equality, so each line must come back in full in this one return.
        if (now == returnedByLine.end() || now->second != quantity(stringField(line, "sale_quantity"))) {
            return std::nullopt;
        }
    }
    BigInteger paid = 0;
    for (const Json& payment : payments) {
        const BigInteger share = money(stringField(payment, "share"));
        if (share > 0) paid += share;
    }
    // The positive shares must add up to the refund exactly; otherwise the entries written below
    // would pay out a different sum.
    if (paid != refundTotal) return std::nullopt;

    Json split = Json::array();
    for (const Json& payment : payments) {
        const BigInteger share = money(stringField(payment, "share"));
        if (share <= 0) continue;
        // The first entry reuses the intent's refund id, which ties the split to it, and later
        // entries get new ids. Shares of 20 in cash and 30 by another method give two entries that
        // total 50.
        split.push_back(Json{{"id", split.empty() ? refundId : newId()},
                             {"payment_id", stringField(payment, "id")},
                             {"amount", moneyText(share)}});
    }
    return split;
}

// The insurer's share comes off first, then the account takes what it can if the draft asks for
// it, and money is the remainder. With a refund of 100, insurance of 30, 50 on account and 10
// credited back earlier, the room is 40 and the rest 70, so 40 goes to the account and 30 is
// money. With toAccount false all 70 is money.
CreditRefund ReturnDraftBuilder::creditRefund(const OriginalReturnSale& sale, const BigInteger& refundTotal,
                                              const std::vector<ReturnedLineRecord>& records, bool toAccount) {
    BigInteger onAccount = 0;
    BigInteger insurance = 0;
    for (const Json& payment : sale.payments()) {
        const std::string* share = textMember(payment, "share");
        const BigInteger units = share == nullptr ? BigInteger(0) : money(*share);
        if (memberIs(payment, "credit", "ON_ACCOUNT")) onAccount += units;
        const Json* terms = findMember(payment, "insurance");
        if (memberIs(payment, "credit", "INSURANCE") && terms != nullptr && terms->is_object()) {
            // The insurer's part is recalculated from the copay and discount terms for the
            // returned lines; the payment's own share is not used.
            insurance += insuranceReturnShare(sale, records, jsonValueText(memberOrNull(*terms, "copay_percent")),
                                              jsonValueText(memberOrNull(*terms, "discount_percent")));
        }
    }
    const Json data = sale.data();
    const std::string* priorAccount = textMember(data, "prior_account_refund");
    const BigInteger room = onAccount - (priorAccount == nullptr ? BigInteger(0) : money(*priorAccount));
    const BigInteger rest = refundTotal - insurance;
    BigInteger account = 0;
    // The account never receives more than is still open from the on-account payments, nor less
    // than zero.
    if (toAccount && room > 0) account = std::max(BigInteger(0), std::min(room, rest));
    return CreditRefund{account, insurance, rest - account};
}

// The copay is worked out for the whole sale and spread over the lines by their totals; what is
// left of each line is the insurer's part. The returned share of that part is the rounded figure
// after this return less the rounded figure before it.
BigInteger ReturnDraftBuilder::insuranceReturnShare(const OriginalReturnSale& sale,
                                                    const std::vector<ReturnedLineRecord>& records,
                                                    const std::string& copayPercent,
                                                    const std::string& discountPercent) {
    const std::vector<Json> lines = sale.lines();
    std::vector<BigInteger> totals;
    BigInteger sum = 0;
    for (const Json& line : lines) {
        totals.push_back(money(stringField(line, "line_total")));
        sum += totals.back();
    }
    const BigInteger copay = insuranceAmounts(sum, copayPercent, discountPercent).copay;
    const std::vector<BigInteger> copayShares = splitByWeight(copay, totals);
    const Json data = sale.data();
    const Json& priorLines = objectField(data, "prior_lines");

    BigInteger share = 0;
    for (const ReturnedLineRecord& record : records) {
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [&](const Json& line) { return memberIs(line, "id", record.lineId); });
        if (at == lines.end()) continue;
        // totals and copayShares follow the order of lines, so one index serves all three.
        const std::size_t index = static_cast<std::size_t>(at - lines.begin());
        const BigInteger part = totals[index] - copayShares[index];
        const BigInteger soldBase = quantity(stringField(*at, "base_unit_quantity"));
        const BigInteger conversion = quantity(stringField(*at, "conversion_factor_snapshot"));
        // Earlier returns are recorded in sale units and must be converted before they are
        // compared with base quantities.
        const BigInteger before =
            quantity(priorOf(priorLines, record.lineId, "returned_quantity")) * conversion / kMillion;
        const BigInteger after = before + record.base;
        // For a part of 10.0000 over 3 base units, with 1 back before and 1 now, upper is 66667
        // and lower 33333, so the piece is 3.3334. Returning all three singly gives 3.3333, 3.3334
        // and 3.3333, which is 10.0000 again.
        const BigInteger upper = after >= soldBase ? part : ReturnMath::roundRatio(part * after, soldBase);
        const BigInteger lower = before == 0 ? BigInteger(0) : ReturnMath::roundRatio(part * before, soldBase);
        // The insurer's piece may not exceed the line's own refund, and a negative difference adds
        // nothing.
        const BigInteger piece = std::min(BigInteger(upper - lower), record.refund);
        if (piece > 0) share += piece;
    }
    return share;
}

}  // namespace tovera
