/*
 * Records a refund against an earlier sale on the Main in one local commit and leaves it pending
 * upload. The path runs through execute: it returns an already stored result if there is one,
 * checks admission, claims the prepared return in the workflow, freezes the exact payload text,
 * then commits a body that checks the sale again and writes stock effects, refund rows, documents
 * and the new stage together. The intent says what comes back, the quote says what it is worth,
 * and the frozen payload ties both to one set of times. Claim, freeze and commit must stay in that
 * order, because each step checks the state left by the one before.
 */
#include "main_runtime/returns/paid_return_service.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/returns/original_return_sale.h"
#include "main_runtime/returns/paid_return_workflow.h"
#include "main_runtime/returns/return_math.h"
#include "main_runtime/sales/tax_snapshot.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_transaction.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/returns/paid_return_approval.h"

namespace tovera {
namespace {

// Quantities are whole millionths here, so a product that includes one quantity is divided by this
// to return to the other factor's scale.
const BigInteger kMillion = 1000000;

// Amounts and quantities are turned into whole units before they are added or compared, so every
// check below is exact and does not depend on how the decimal was written.
BigInteger money(const std::string& text) { return ExactDecimal::parseUnits(text, Money::kScale, Money::kDigits); }
BigInteger quantity(const std::string& text) {
    return ExactDecimal::parseUnits(text, Quantity::kScale, Quantity::kDigits);
}

// A line with no earlier return has no entry, which counts as "0". An entry that is an object must
// hold the key as text, since stringField reads it.
std::string priorOf(const Json& priorLines, const std::string& lineId, std::string_view key) {
    const Json* pair = findMember(priorLines, lineId);
    if (pair == nullptr || !pair->is_object()) return "0";
    return stringField(*pair, key);
}

// Finds the one entry that matches. None and more than one fail with the same message, so a
// duplicate id is never settled by taking the first. The result points into the list, which the
// caller must keep alive while using it.
const Json& soleMatching(const Json& list, const std::function<bool(const Json&)>& matches, const char* failure) {
    const Json* found = nullptr;
    for (const Json& entry : list) {
        if (!matches(entry)) continue;
        if (found != nullptr) throw StateError(failure);
        found = &entry;
    }
    if (found == nullptr) throw StateError(failure);
    return *found;
}

bool sameMoneyText(const Json& quoteLine, std::string_view key, const std::string& expected) {
    return money(stringField(quoteLine, key)) == money(expected);
}

// Turns an absent or non-text member into null, so the command result carries the same keys
// whether or not the quote has that part.
Json textOrNullMember(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value != nullptr && value->is_string() ? *value : Json();
}

bool hasKey(const Json& object, std::string_view key) { return findMember(object, key) != nullptr; }

// The presence of refund_to is what counts, even when its value is null; a quote with credit also
// selects "3". A plain return with neither stays on "2".
std::string schemaOf(const Json& intent, const PaidReturnQuote& quote) {
    return hasKey(intent, "refund_to") || quote.credit() ? "3" : "2";
}

Json commandResult(const Json& intent, const Json& quote) {
    return Json{{"preparation_id", intent.at("id")},
                {"return_id", intent.at("return_id")},
                {"event_id", intent.at("event_id")},
                {"original_order_id", intent.at("original_order_id")},
                {"refund_id", intent.at("refund_id")},
                {"refund_amount", moneyText(PaidReturnQuote::moneyRefundOf(quote))},
                {"account_refund", textOrNullMember(quote, "account_refund")},
                {"insurance_share", textOrNullMember(quote, "insurance_share")},
                {"points_back", textOrNullMember(quote, "points_back")},
                {"points_taken", textOrNullMember(quote, "points_taken")},
                {"points_refund", textOrNullMember(quote, "points_refund")},
                {"tax_total", textOrNullMember(quote, "tax_total")},
                {"status", "COMMITTED_LOCALLY"},
                {"local_state", "COMMITTED_PENDING_UPLOAD"}};
}

// Builds the object whose serialized text is frozen, uploaded as the command's raw_payload and
// read back during the commit. One confirmation time stamps every movement and the refund, so the
// parts of a single return can't disagree about when it happened.
Json claimPayload(const PaidReturnIntent& intent, const PaidReturnQuote& quote, const std::string& authorizationId,
                  const std::string& startedAt, const std::string& confirmedAt) {
    const Json intentJson = intent.toJson();
    const Json quoteJson = quote.toJson();
    Json movements = Json::array();
    for (const Json& line : intent.lines()) {
        for (const Json& allocation : line.at("allocations")) {
            Json movement{{"id", allocation.at("movement_id")}, {"occurred_at", confirmedAt}};
            // Companion and write-off times appear just for allocations that carry those
            // movements; otherwise the key is left out rather than set to null.
            if (hasKey(allocation, "recall_companion")) movement["companion_occurred_at"] = confirmedAt;
            if (hasKey(allocation, "write_off_movement_id")) movement["write_off_occurred_at"] = confirmedAt;
            movements.push_back(std::move(movement));
        }
    }
    // A null refund_id means no refund is recorded, and refund_completed_at is then null as well.
    const bool refunds = !intentJson.at("refund_id").is_null();
    return Json{{"preparation_id", intentJson.at("id")},
                {"authorization_request_id", authorizationId},
                {"intent_hash", intent.hash()},
                {"quote_hash", quote.hash()},
                {"intent", intentJson},
                {"quote", quoteJson},
                {"execution_started_at", startedAt},
                {"confirmed_at", confirmedAt},
                {"movements", std::move(movements)},
                {"refund_completed_at", refunds ? Json(confirmedAt) : Json()},
                {"local_result",
                 {{"return_id", intentJson.at("return_id")}, {"event_id", intentJson.at("event_id")},
                  {"outcome", "COMMITTED"}}}};
}

// Gives each allocation its stock movements on the lot it came from. Goods that are written off
// still come back first: a return of 5 adds +5 under movement_id and -5 under
// write_off_movement_id, net zero, with both movements on record.
void addStockEffects(const MainTransaction& transaction, const PaidReturnIntent& intent) {
    for (const Json& line : intent.lines()) {
        for (const Json& allocation : line.at("allocations")) {
            const std::string movement = stringField(allocation, "movement_id");
            const std::string lot = stringField(allocation, "inventory_lot_id");
            const Quantity base(stringField(allocation, "base_unit_quantity"));
            transaction.addStockEffect(base, movement, lot);
            if (hasKey(allocation, "write_off_movement_id")) {
                transaction.addStockEffect(Quantity::fromUnits(-base.units()),
                                           stringField(allocation, "write_off_movement_id"), lot);
            }
            if (hasKey(allocation, "recall_companion")) {
                const Json& companion = objectField(allocation, "recall_companion");
                // The companion movement changes no stock, but it is registered with a zero
                // quantity so that its id is tied to this commit and lot.
                transaction.addStockEffect(Quantity::fromUnits(0), stringField(companion, "movement_id"), lot);
            }
        }
    }
}

// The original order's return state once this return is counted.
std::string orderStatusAfter(const OriginalReturnSale& sale, const PaidReturnIntent& intent) {
    // Compares every sold line with earlier returns plus this one, and a single short line makes
    // the whole order partial. With 3 sold and 1 already back, returning 2 completes the line (1 +
    // 2 = 3), while returning 1 leaves 2 < 3 and gives RETURNED_PARTIALLY.
    const Json data = sale.data();
    const Json& priorLines = objectField(data, "prior_lines");
    const std::vector<Json> intentLines = intent.lines();
    for (const Json& line : sale.lines()) {
        const std::string id = stringField(line, "id");
        BigInteger back = quantity(priorOf(priorLines, id, "returned_quantity"));
        for (const Json& returned : intentLines) {
            // Several intent lines may name the same sold line, so their quantities are added up
            // rather than stopping at the first match.
            if (memberIs(returned, "original_order_line_id", id)) back += quantity(stringField(returned, "sale_quantity"));
        }
        if (back < quantity(stringField(line, "sale_quantity"))) return "RETURNED_PARTIALLY";
    }
    return "RETURNED_FULLY";
}

// Writes the loyalty document when the quote moves points and the local order names a customer. If
// the order, its commercial text or the customer is absent, it writes nothing and the return goes
// on without it.
void putLoyaltyReturn(const MainTransaction& transaction, const Json& intent, const Json& quote,
                      const std::optional<Json>& order) {
    const bool points = textMember(quote, "points_back") != nullptr || textMember(quote, "points_taken") != nullptr;
    if (!points || !order) return;
    const std::string* commercial = textMember(*order, "commercial");
    if (commercial == nullptr) return;
    const Json decoded = parseJsonText(*commercial);
    const Json* sold = decoded.is_object() ? findMember(decoded, "order") : nullptr;
    const std::string* customer = sold != nullptr && sold->is_object() ? textMember(*sold, "customer_id") : nullptr;
    if (customer == nullptr) return;
    // One direction may be missing when the other is present; the missing one is written as "0" so
    // that the document holds both.
    const Json back = textMember(quote, "points_back") ? quote.at("points_back") : Json("0");
    const Json taken = textMember(quote, "points_taken") ? quote.at("points_taken") : Json("0");
    const Json document{{"return_id", intent.at("return_id")},
                        {"order_id", intent.at("original_order_id")},
                        {"customer_id", lowerAscii(*customer)},
                        {"operation_id", intent.at("event_id")},
                        {"back", back},
                        {"taken", taken}};
    transaction.putDocument("MAIN_LOYALTY_RETURN", stringField(intent, "return_id"), WireJson::javascript(document));
}

}  // namespace

MainPaidReturnService::MainPaidReturnService(MainStorage& storage, PaidReturnWorkflow& workflow,
                                             PaidReturnServicePorts ports)
    : storage_(storage), workflow_(workflow), ports_(std::move(ports)) {}

// Names the actor by storage scope and workflow session. The lookup of an earlier result and the
// commit itself both use this string, so they must keep building it the same way or a repeated
// call won't find its first result.
std::string MainPaidReturnService::actor() const {
    return "MAIN_PAID_RETURN/" + storage_.scope().key() + "/" + workflow_.sessionId();
}

// Finds the tax charged on the whole original line, which validate then shares out over returns. A
// snapshot that TaxSnapshot can decode supplies its own total; any other is recomputed from price,
// quantity, discount and rates.
std::string MainPaidReturnService::originalTax(const Json& line) {
    const Json* snapshot = findMember(line, "tax_snapshot");
    if (snapshot == nullptr || !snapshot->is_array()) throw StateError("Original tax snapshot unavailable");
    const std::string lineTotal = stringField(line, "line_total");
    const std::string saleQuantity = stringField(line, "sale_quantity");
    const std::string unitPrice = stringField(line, "unit_price_snapshot");
    if (const std::optional<TaxSnapshot> versioned = TaxSnapshot::decode(*snapshot, lineTotal, saleQuantity, unitPrice)) {
        return stringField(versioned->result().toJson(), "tax_total");
    }
    // Example for the older form: 2 at 5.00 gives a gross of 10.00; a discount of 1.00 leaves
    // 9.00; rates 0.10 and 0.05 add up to 0.15, so the tax is 1.35.
    const BigInteger gross = ReturnMath::roundRatio(quantity(saleQuantity) * money(unitPrice), kMillion);
    BigInteger discount = 0;
    if (const Json* given = findMember(line, "discount_snapshot"); given != nullptr && given->is_object()) {
        // The first key holding text wins and the rest are ignored, so a discount stated under two
        // names is not subtracted twice. No discount object means zero.
        for (const std::string_view key : {"amount", "discount_amount", "value"}) {
            if (const std::string* text = textMember(*given, key)) {
                discount = money(*text);
                break;
            }
        }
    }
    BigInteger rate = 0;
    for (const Json& entry : *snapshot) {
        if (!entry.is_object()) throw StateError("Legacy tax snapshot entry invalid");
        for (const std::string_view key : {"rate", "tax_rate"}) {
            if (const std::string* text = textMember(entry, key)) {
                // Rates are read with ten decimals, which is why the final division is by
                // 10000000000. Within an entry the first key found counts; across entries the
                // rates are added.
                rate += ExactDecimal::parseUnits(*text, 10, 38);
                break;
            }
        }
    }
    if (gross < discount || rate < 0) throw StateError("Original legacy tax evidence invalid");
    return moneyText(ReturnMath::roundRatio((gross - discount) * rate, BigInteger("10000000000")));
}

// Proves the intent and quote against the stored sale and its earlier returns, throwing on the
// first mismatch. It runs inside the commit transaction, so the earlier returns it reads are those
// in force when this one is written.
void MainPaidReturnService::validate(const OriginalReturnSale& sale, const PaidReturnIntent& intent,
                                     const PaidReturnQuote& quote) {
    const Json intentJson = intent.toJson();
    if (!memberIs(intentJson, "original_order_id", sale.orderId()) ||
        (sale.status() != "CLOSED" && sale.status() != "RETURNED_PARTIALLY")) {
        throw StateError("Original closed/partially-returned sale required");
    }
    // The sale data and the quote JSON are kept in named locals because the references taken
    // below, including those from soleMatching, point into them.
    const Json data = sale.data();
    const Json& saleLines = objectListField(data, "lines");
    const Json& saleAllocations = objectListField(data, "allocations");
    const Json& priorLines = objectField(data, "prior_lines");
    const Json& priorAllocations = objectField(data, "prior_allocations");
    const Json quoteJson = quote.toJson();
    for (const Json& intentLine : intent.lines()) {
        const std::string saleLineId = stringField(intentLine, "original_order_line_id");
        const Json& line = soleMatching(
            saleLines, [&](const Json& candidate) { return memberIs(candidate, "id", saleLineId); },
            "Original sale line unavailable");
        const Json& quoteLine = soleMatching(
            quoteJson.at("lines"),
            [&](const Json& candidate) { return memberIs(candidate, "id", stringField(intentLine, "id")); },
            "Fresh quote does not match original cumulative refund/tax");
        // The expected amounts are worked out from the original line together with what was
        // already refunded and returned, not from this return alone, so that the rounding of
        // separate partial returns is judged against the running total.
        const ReturnPortion portion =
            ReturnMath::portion(stringField(line, "line_total"), stringField(line, "sale_quantity"), originalTax(line),
                                stringField(intentLine, "sale_quantity"),
                                priorOf(priorLines, saleLineId, "refunded_amount"),
                                priorOf(priorLines, saleLineId, "returned_quantity"));
        if (!sameMoneyText(quoteLine, "line_total", portion.gross) ||
            !sameMoneyText(quoteLine, "tax_total", portion.tax) || !sameMoneyText(quoteLine, "subtotal", portion.net) ||
            !sameMoneyText(quoteLine, "unit_price_snapshot", stringField(line, "unit_price_snapshot"))) {
            throw StateError("Fresh quote does not match original cumulative refund/tax");
        }
        // Snapshots are compared in canonical form, and an absent member equals a null one. The
        // quote must therefore repeat the sale's discount and tax evidence, not just reach the
        // same amounts.
        if (WireJson::canonical(memberOrNull(quoteLine, "discount_snapshot")) !=
                WireJson::canonical(memberOrNull(line, "discount_snapshot")) ||
            WireJson::canonical(memberOrNull(quoteLine, "tax_snapshot")) !=
                WireJson::canonical(memberOrNull(line, "tax_snapshot"))) {
            throw StateError("Return quote differs from original evidence");
        }
        // Both factors are in millionths, so the product must divide evenly by a million.
        // Returning 1.5 at a factor of 12 gives exactly 18 base units; 0.000001 at a factor of 0.5
        // would need half a millionth and is refused.
        const BigInteger product =
            quantity(stringField(intentLine, "sale_quantity")) * quantity(stringField(line, "conversion_factor_snapshot"));
        if (product % kMillion != 0 || product / kMillion != quantity(stringField(quoteLine, "base_unit_quantity"))) {
            throw StateError("Return base conversion loses precision");
        }
        for (const Json& allocation : intentLine.at("allocations")) {
            const std::string saleAllocationId = stringField(allocation, "sale_allocation_id");
            const Json& sold = soleMatching(
                saleAllocations,
                [&](const Json& candidate) {
                    // The allocation id, sale line and lot must all agree, so stock can't go back
                    // to a lot other than the one it was sold from.
                    return memberIs(candidate, "id", saleAllocationId) &&
                           memberIs(candidate, "order_line_id", saleLineId) &&
                           memberIs(candidate, "inventory_lot_id", stringField(allocation, "inventory_lot_id"));
                },
                "Only original sale allocation may restore");
            if (!memberIs(allocation, "branch_batch_stock_id", stringField(line, "branch_batch_stock_id"))) {
                throw StateError("Only original sale allocation may restore");
            }
            const Json* restored = findMember(priorAllocations, saleAllocationId);
            // An allocation with no earlier restoration starts from zero. With 10 sold and 4
            // restored before, 6 passes and 7 is refused.
            const BigInteger before = restored == nullptr ? BigInteger(0) : quantity(restored->get<std::string>());
            if (quantity(stringField(allocation, "base_unit_quantity")) >
                quantity(stringField(sold, "base_unit_quantity")) - before) {
                throw StateError("Restoration exceeds original allocation remainder");
            }
        }
    }
    // The line checks don't look at what was really paid, so the total is capped here by the
    // captured amount, the sale's grand total and earlier returns. A total equal to the cap
    // passes.
    if (money(stringField(quoteJson, "grand_total")) >
        money(ReturnMath::remainingRefund(sale.capturedTotal(), sale.grandTotal(), sale.priorGrandTotal()))) {
        throw StateError("Return exceeds original captured/commercial refund cap");
    }
}

// Lists the refund rows to store. Without a refund_id there are none; without a split there is
// one, for the quote's money part under the intent's method; with a split each entry keeps its own
// id, payment and amount.
std::vector<Json> MainPaidReturnService::localRefunds(const PaidReturnIntent& intent, const Json& quote) {
    const Json intentJson = intent.toJson();
    if (isAbsentOrNull(intentJson, "refund_id")) return {};
    const Json* split = findMember(intentJson, "refund_split");
    if (split == nullptr || split->is_null()) {
        return {Json{{"id", intentJson.at("refund_id")},
                     {"method", intentJson.at("refund_method")},
                     {"amount", moneyText(PaidReturnQuote::moneyRefundOf(quote))}}};
    }
    std::vector<Json> lines;
    for (const Json& entry : *split) {
        lines.push_back(Json{{"id", entry.at("id")}, {"payment_id", entry.at("payment_id")}, {"amount", entry.at("amount")}});
    }
    return lines;
}

// Returns the payload text for a started return, creating it once. Later calls get the stored text
// back, so a retry sends the same bytes and times instead of building new ones.
QCoro::Task<std::string> MainPaidReturnService::frozenPayload(std::string returnId, std::string authorizationId,
                                                              std::string startedAt) {
    const std::optional<StoredPaidReturn> stored = co_await workflow_.state(returnId);
    if (!stored) throw StateError("Original preparation required");
    if (stored->claimPayload()) co_return *stored->claimPayload();
    const MainSaleContext fresh = co_await ports_.saleContext();
    const std::string payload = WireJson::javascript(claimPayload(
        stored->intent(), stored->preparation()->quote(), authorizationId, startedAt, fresh.at().text()));
    // State is read again inside the serialized transaction because the awaits above let a
    // cancellation or another run get in between. The payload is written only if the return is
    // still STARTED under the same authorization.
    auto freeze = [workflow = &workflow_, returnId, authorizationId, payload](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const std::optional<StoredPaidReturn> current = workflow->stateIn(db, returnId);
        if (!current || current->stage() != "STARTED" || current->authorizationId() != authorizationId) {
            throw StateError("Return execution/cancellation race");
        }
        if (current->claimPayload()) {
            // A concurrent run may have frozen the payload first. Identical text is accepted as
            // done; different text is refused, never overwritten.
            if (*current->claimPayload() != payload) throw StateError("Return payload already frozen");
            return;
        }
        db.prepare("UPDATE local_paid_return_state SET raw_claim_payload=? WHERE id=?")
            .bindText(1, payload)
            .bindText(2, returnId)
            .run();
    };
    co_await storage_.serialized(std::move(freeze));
    co_return payload;
}

// Carries one prepared return from claim to commit. A repeat with the same event returns the
// stored result before any other check, so it needs neither a new cash confirmation nor a new
// claim.
QCoro::Task<StoredLocalResult> MainPaidReturnService::execute(std::string returnId, bool cashConfirmed) {
    const std::optional<StoredPaidReturn> stored = co_await workflow_.state(returnId);
    if (!stored) throw StateError("Original preparation required");
    const PaidReturnIntent intent = stored->intent();
    const Json intentJson = intent.toJson();
    const std::string eventId = stringField(intentJson, "event_id");
    std::optional<StoredLocalResult> earlier = co_await storage_.recover(actor(), eventId);
    if (earlier) co_return std::move(*earlier);

    const MainSaleContext context = co_await ports_.saleContext();
    // Admission, authorization, method and cash are checked ahead of the claim, so a refusal at
    // this point leaves the workflow stage as it was.
    auto admit = [verify = ports_.verifyReturn, context, intent](StorageTransaction& transaction) {
        verify(transaction, context, intent);
    };
    co_await storage_.read(std::move(admit));
    if (!stored->preparation() || !stored->authorizationId()) {
        throw StateError("Fresh original online authorization required");
    }
    const PaidReturnQuote quote = stored->preparation()->quote();
    const std::string method = stringField(intentJson, "refund_method");
    if (method == "CARD") throw UnsupportedError("Verified real CARD refund outcome integration unavailable");
    // A quote with no money part, such as a zero refund, needs no cash confirmation.
    if (quote.moneyRefund() > 0 && !cashConfirmed) {
        throw UnsupportedError("Operator-confirmed CASH refund recording required");
    }
    const std::string authorizationId = *stored->authorizationId();
    InstantText clock = [now = ports_.now] { return now().text(); };
    const std::string startedAt = co_await workflow_.claim(returnId, authorizationId, clock(), clock);
    const PaidReturnAuthorization authorization = co_await workflow_.authorization(authorizationId, intent);
    const std::string payload = co_await frozenPayload(returnId, authorization.id(), startedAt);

    // The event id serves as both request and operation id, which is the key recover looks for at
    // the top of this method.
    MainCommitIntent command{.requestId = eventId,
                             .actorKey = actor(),
                             .operationId = eventId,
                             .operation = SupportedOperation::parse("SALE_RETURN", schemaOf(intentJson, quote)),
                             .intent = Json{{"raw_payload", payload}}};
    // Set when the Main's own evidence refuses the frozen return: it can never
    // commit, so its claim is given up rather than left to block the day.
    const auto stale = std::make_shared<std::atomic_bool>(false);
    // The body holds copies of what it needs, plus a plain pointer to the workflow, which must
    // outlive the commit. The flag is shared because the body is moved into the writer while
    // execute still has to read it afterwards.
    CommitBody body = [workflow = &workflow_, ports = ports_, returnId, payload, intent, quote,
                       stale](const MainTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const std::optional<StoredPaidReturn> current = workflow->stateIn(db, returnId);
        // A missing payload also counts as different. A failure here does not set the stale flag,
        // since it speaks of the workflow's state and not of the sale.
        if (!current || current->stage() != "STARTED" || current->claimPayload() != payload) {
            throw StateError("Original claimed return required");
        }
        const MainSaleContext now = ports.contextInTransaction(db);
        // Only a ToveraFailure from verifying, loading or validating marks the return as stale.
        // Failures of later writes or of the writer itself leave the claim in place, so the return
        // can be tried again with its frozen payload.
        const OriginalReturnSale sale = [&] {
            try {
                ports.verifyReturn(transaction.storage(), now, intent);
                OriginalReturnSale loaded = ports.loadSale(transaction.storage(), intent);
                validate(loaded, intent, quote);
                return loaded;
            } catch (const ToveraFailure&) {
                stale->store(true);
                throw;
            }
        }();

        const Json intentJson = intent.toJson();
        const Json quoteJson = quote.toJson();
        // Times for the local rows are read from the frozen payload, not from the clock, so local
        // records match what is uploaded even if the commit runs much later.
        const Json application = syncObject(payload);
        addStockEffects(transaction, intent);
        const std::string returnIdText = stringField(intentJson, "return_id");
        for (const Json& refund : localRefunds(intent, quoteJson)) {
            Json row = refund;
            row["sale_return_id"] = returnIdText;
            row["status"] = "COMPLETED";
            row["created_by_user_id"] = intentJson.at("created_by_user_id");
            row["completed_at"] = application.at("refund_completed_at");
            row["recorded_local"] = true;
            db.prepare("INSERT INTO local_paid_return_refunds(id,return_id,operation_id,raw_json) VALUES(?,?,?,?)")
                .bindText(1, stringField(refund, "id"))
                .bindText(2, returnIdText)
                .bindText(3, stringField(intentJson, "event_id"))
                .bindText(4, WireJson::javascript(row))
                .run();
        }
        const Json result = commandResult(intentJson, quoteJson);
        // The stored document adds the payload text and confirmation time to the result; the
        // result given back to the caller does not carry them.
        Json document = result;
        document["raw_payload"] = payload;
        document["confirmed_at"] = application.at("confirmed_at");
        transaction.putDocument("MAIN_LOCAL_PAID_RETURN", returnIdText, WireJson::javascript(document));

        const std::string orderId = stringField(intentJson, "original_order_id");
        // The order document may not be held locally. The return still commits, but no loyalty
        // document is written and no order status is changed.
        const std::optional<std::string> orderText = LocalDocuments(db).one("MAIN_LOCAL_ORDER", orderId);
        const std::optional<Json> order = orderText ? std::optional<Json>(syncObject(*orderText)) : std::nullopt;
        putLoyaltyReturn(transaction, intentJson, quoteJson, order);
        if (order) {
            Json marked = *order;
            marked["status"] = orderStatusAfter(sale, intent);
            marked["latest_return_id"] = returnIdText;
            transaction.putDocument("MAIN_LOCAL_ORDER", orderId, WireJson::javascript(marked));
        }
        // The stage moves through the transaction's own connection, so it changes together with
        // the rows and documents above or not at all.
        PaidReturnWorkflow::setStage(db, returnId, "COMMITTED_PENDING_UPLOAD");
        return CommitProjection{application, result};
    };
    BranchWriter writer(storage_, ports_.verifyLease);
    std::exception_ptr refused;
    try {
        co_return co_await writer.commit(std::move(command), std::move(body));
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the exception is kept and the
        // claim is given up after the handler ends.
        refused = std::current_exception();
    }
    if (stale->load()) {
        QCoro::Task<void> givingUp = giveUpClaim(returnId);
        co_await std::move(givingUp);
    }
    // The caller gets the commit's own failure, whether or not the cancellation succeeded.
    std::rethrow_exception(refused);
}

QCoro::Task<void> MainPaidReturnService::giveUpClaim(std::string returnId) {
    // The commit rolled back whole, so nothing of the return is on the Main: it is
    // cancelled as before a commit. A lost answer leaves it for Check the result.
    try {
        QCoro::Task<PaidReturnPreparation> cancelling = workflow_.cancel(returnId, newId());
        co_await std::move(cancelling);
    } catch (...) {
        // Logged and swallowed: an exception leaving here would replace the refusal that execute
        // is about to rethrow.
        logFailure("paid_return_service", "Cancelling a return its sale no longer supports failed",
                   std::current_exception());
    }
}

}  // namespace tovera
