/*
 * Decides where payment is taken and turns a payment into capture objects. paymentCaptures reads
 * the stored order, works out what is still due, splits the payment lines over the known methods,
 * and adds to credit, insurance and points shares the block that backs them. Any refusal is thrown
 * before a list is returned, so the caller gets captures for the whole payment or none. pointsPaid
 * and pricedCompanyFor read what earlier captures and pricings left in the database and also serve
 * the credit and points offers.
 */
#include "main_runtime/counter/counter_payments.h"

#include "main_runtime/counter/counter_product_rows.h"
#include "main_runtime/counter/counter_refusals.h"
#include "main_runtime/credit/credit_accounts.h"
#include "main_runtime/credit/credit_payment_refused.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/credit/insurance_capture.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/data/main_display.h"
#include "main_runtime/data/sales_records.h"
#include "main_runtime/loyalty/loyalty_order.h"
#include "main_runtime/loyalty/loyalty_snapshot.h"
#include "main_runtime/sales/commercial_order.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/order_payments.h"
#include "main_runtime/sales/payment_capture.h"
#include "main_runtime/sales/payment_command.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_execution_authority.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"

namespace tovera {
namespace {

constexpr std::string_view kLogTag = "main_counter_backend";

// Scans the catalogue's customer records and returns a copy of the first with this id, or none.
std::optional<Json> customerRow(const SaleCatalogueSnapshot& snapshot, const std::string& customerId) {
    for (Json record : snapshot.records("pos.customers")) {
        if (memberIs(record, "id", customerId)) return record;
    }
    return std::nullopt;
}

// Checks that the customer may owe this share before naming them in the block. A walk-in or
// unknown customer and one without a credit account get the same refusal.
Json onAccountBlock(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot, const CreditSnapshot& credit,
                    const Json& order, const BigInteger& share) {
    const std::string customerId = stringField(order, "customer_id");
    const std::optional<Json> customer = customerRow(snapshot, customerId);
    if (!customer || isWalkInCustomer(*customer)) throw CreditPaymentRefused("NO_CUSTOMER_ACCOUNT");
    const std::optional<CreditAccount> account = creditAccount(db, credit, customerId);
    if (!account) throw CreditPaymentRefused("NO_CUSTOMER_ACCOUNT");
    // A share equal to the available credit passes: with 500 available, 500 is accepted and 501
    // refused.
    if (share > account->available()) throw CreditPaymentRefused("OVER_CREDIT_LIMIT");
    return Json{{"on_account", {{"customer_id", customerId}}}};
}

}  // namespace

// A capture counts when it used points, and what is added is its money share, not its number of
// points.
BigInteger pointsPaid(SqliteConnection& db, const std::string& orderId) {
    auto rows = db.prepare("SELECT raw_json FROM local_payment_captures WHERE order_id=? ORDER BY rowid");
    rows.bindText(1, orderId);
    BigInteger paid = 0;
    while (rows.step()) {
        const PaymentCapture capture = PaymentCapture::fromJson(syncObject(rows.text(0)));
        if (capture.points() > 0) paid += capture.share();
    }
    return paid;
}

PaymentPlace paymentPlace(SqliteConnection& db, const MainExecutionAuthority& execution,
                          const PaymentCommandOwner& payments, const MainSaleContext& context) {
    const std::string role = execution.roleOf(db, context);
    std::optional<EffectivePaymentPolicy> policy;
    try {
        // Built inside the try, so a failure leaves `policy` empty for the test below.
        policy.emplace(payments.appliedPolicy(db));
    } catch (const std::exception& error) {
        logFailure(kLogTag, error);
    }
    // With no enabled policy, every role except PAYMENT takes payment.
    if (!policy || !policy->enabled()) return {.paysHere = role != "PAYMENT", .paymentTerminalOn = false};
    // With an enabled policy this turns round: the frontend must have the PAYMENT role and also be
    // the terminal the policy names. A policy that names no terminal gives false for each
    // frontend.
    const bool here = role == "PAYMENT" && policy->paymentTerminalId() &&
                      sameIdText(*policy->paymentTerminalId(), context.terminalId());
    return {.paysHere = here, .paymentTerminalOn = true};
}

std::optional<CreditCompany> pricedCompanyFor(SqliteConnection& db, const std::string& orderId,
                                              const std::vector<Json>& lines) {
    const std::optional<std::string> text = LocalDocuments(db).one("MAIN_ORDER_INSURANCE_PRICE", orderId);
    const std::optional<Json> document = text ? std::optional(syncObject(*text)) : std::nullopt;
    // The document's request ids are looked up together first, so the test passed on below is a
    // plain search in this set.
    const std::set<std::string> committed = SalesRecords(db).committed(pricingRequests(document));
    return pricedCompanyFrom(document, lines, [&](const std::string& id) { return committed.contains(id); });
}

std::vector<Json> paymentCaptures(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot,
                                  const std::string& orderId, const std::vector<PaymentLine>& payments,
                                  const MainSaleContext& context) {
    const std::string& branchId = snapshot.scope().branchId();
    const std::optional<CreditSnapshot> credit = readCreditSnapshot(db, branchId);
    const std::optional<LoyaltySnapshot> loyalty = readLoyaltySnapshot(db, branchId);

    // The split can use only the methods collected here: the display's list first, then the credit
    // methods, then points. An absent or unreadable list adds none.
    std::vector<PaymentMethodRef> methods;
    if (const std::optional<Json> display = readMainDisplay(db, snapshot.scope());
        display && display->contains("payment_methods")) {
        if (auto listed = PaymentMethodRef::listOf(display->at("payment_methods"))) methods = std::move(*listed);
    }
    if (credit) {
        for (const char* key : {"ON_ACCOUNT", "INSURANCE"}) {
            if (auto method = creditPaymentMethod(*credit, key)) methods.push_back(std::move(*method));
        }
    }
    if (loyalty) {
        if (auto method = pointsMethod(*loyalty)) methods.push_back(std::move(*method));
    }

    const std::optional<std::string> stored = LocalDocuments(db).one("MAIN_LOCAL_ORDER", orderId);
    if (!stored) throw StateError("Known approved local order required");
    const Json document = syncObject(*stored);
    // The commercial order is kept as JSON text inside the stored document, so it has to be parsed
    // a second time.
    const CommercialOrder commercial(parseJsonText(stringField(document, "commercial")));
    const Json order = commercial.toJson().at("order");
    const std::vector<Json> lines = commercial.lines();
    const auto captured = textOrNone(document, "captured_total");
    // Money already captured is taken off, so a later payment is split over the remainder: a total
    // of 1000 with 400 captured leaves 600 due.
    const BigInteger due =
        Money(stringField(order, "grand_total")).units() - (captured ? Money(*captured).units() : BigInteger(0));

    const PaymentSplit split = PaymentSplit::of(due, payments, methods);
    // The split is judged as a whole before any capture is built.
    if (split.problem()) throw PaymentSplitRefused("Payment refused: " + std::string(problemName(*split.problem())));

    // Summed before the main loop because a points share needs the whole insurance money and may
    // come before the insurance share in the list.
    BigInteger insuranceMoney = 0;
    for (const PaymentShare& share : split.shares()) {
        if (share.method.systemKey() == "INSURANCE") insuranceMoney += share.amount;
    }
    std::vector<Json> captures;
    for (const PaymentShare& share : split.shares()) {
        std::optional<Json> block;
        const std::optional<std::string>& key = share.method.systemKey();
        // A method with another system key, or with none, matches no branch and its capture
        // carries no extra block.
        if (key == "ON_ACCOUNT") {
            // The display's list can hold a credit method even when no credit snapshot is stored,
            // so this has to be checked here.
            if (!credit) throw StateError("Credit snapshot required");
            block = onAccountBlock(db, snapshot, *credit, order, share.amount);
        } else if (key == "INSURANCE") {
            if (!credit) throw StateError("Credit snapshot required");
            std::optional<Json> entry;
            // The loop does not stop at a match, so if several lines use this method the last
            // one's insurance entry is used.
            for (const PaymentLine& line : payments) {
                if (line.methodId() == share.method.id()) entry = line.insurance();
            }
            block = insuranceCaptureSnapshot(credit->companies(), entry, lines, pricedCompanyFor(db, orderId, lines),
                                             share.amount);
        } else if (key == "POINTS") {
            if (!loyalty) throw StateError("Loyalty snapshot required");
            const std::string customerId = stringField(order, "customer_id");
            // pointsPaid reads stored captures, so the ones being collected in this loop are not
            // part of its sum.
            block = pointsCaptureSnapshot(
                db, pointsPaid(db, orderId), share.amount, customerRow(snapshot, customerId), insuranceMoney,
                [&](const std::string& stockId) { return snapshot.isMedicineStock(stockId); }, lines, *loyalty);
        }
        // `amount` is the money handed over when the share records it, and `allocated` is the part
        // that pays the order. A 500 note for a share of 430 gives an amount of 500 and 430
        // allocated.
        const PaymentCapture capture = PaymentCapture::share(
            {.amount = moneyText(share.received ? *share.received : share.amount),
             .capturedAt = context.at().text(),
             .givesChange = share.method.givesChange(),
             .extra = block,
             .id = newId(),
             .method = Json{{"id", share.method.id()}, {"name", share.method.name()}, {"kind", share.method.kind()}},
             .percentLabel = share.percentLabel,
             .allocated = moneyText(share.amount)});
        captures.push_back(capture.toJson());
    }
    return captures;
}

}  // namespace tovera
