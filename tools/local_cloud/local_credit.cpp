/*
 * Keeps customers and their credit in step between the seeded Main and the office's books.
 * PharmacyCustomers copies named customers from the seed to the people list, and back into a seed
 * that lacks them. MainCredit puts its handler in front of the cloud's, answers the credit
 * snapshot from the books, and posts uploads to those same books, so the next snapshot shows them.
 * A sale on account is gathered over three uploads of one order: approval gives its number,
 * payment its shares, and closure posts them, so closure has to come last.
 */
#include "local_cloud/local_credit.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <utility>

#include "local_cloud/service_clock.h"
#include "local_cloud/uploaded_members.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/utc_text.h"
#include "protocol/core/wire_json.h"
#include "support/fake_accounting_answers.h"
#include "support/fake_accounting_credit.h"
#include "support/fake_human_people.h"
#include "support/fake_human_service.h"
#include "support/fake_main_login.h"
#include "support/seeded_back_office.h"

namespace tovera::local {
namespace {

// A row without an id compares as null, so it never matches a text id.
bool listed(const std::vector<Json>& rows, const Json& id) {
    return std::ranges::any_of(rows, [&id](const Json& row) { return row.value("id", Json()) == id; });
}

// The service's words for when it took the snapshot: the pharmacy's clock time.
std::string syncedWords(const UtcDateTime& at) {
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count(), QTimeZone::utc());
    // Only hour and minute are shown, so the date is lost: at an offset of two hours, 22:30 UTC
    // reads 00:30.
    const QString clock = utc.toTimeZone(QTimeZone("Africa/Cairo")).toString(QStringLiteral("HH:mm"));
    return "Synced at " + clock.toStdString();
}

}  // namespace

PharmacyCustomers::PharmacyCustomers(test::SeededBackOffice& office, const test::SeededMainDatabase& seed)
    : office_(office) {
    test::FakeHumanPeople& people = office_.humans().people();
    for (const Json& customer : seed.records().kinds.at("pos.customers")) {
        // The walk-in customer is no named person and stays off the list. An id already listed is
        // skipped, so its existing entry is left as it stands.
        if (customer.value("is_walk_in", false) || people.customer(customer.at("id").get<std::string>()) != nullptr) continue;
        people.addCustomer({{"id", customer.at("id")},
                            {"name", customer.at("name")},
                            {"phone_normalized", customer.value("phone_normalized", Json())}});
    }
}

test::SeededMainDatabase PharmacyCustomers::held(test::SeededMainDatabase seed) const {
    const std::vector<Json>& customers = office_.humans().people().customers();
    seed.change([&customers](test::SaleCatalogueRecords& records) {
        auto& held = records.kinds["pos.customers"];
        for (const Json& customer : customers) {
            // The id alone decides: a customer the seed already holds keeps its row, even where
            // the page has another name or phone.
            if (listed(held, customer.at("id"))) continue;
            // The row's updated_at is the customer's creation time.
            held.push_back({{"id", customer.at("id")},
                            {"pharmacy_id", customer.at("pharmacy_id")},
                            {"name", customer.at("name")},
                            {"status", customer.at("status")},
                            {"is_walk_in", customer.at("is_walk_in")},
                            {"updated_at", customer.at("created_at")},
                            {"phone_normalized", customer.at("phone_normalized")}});
        }
    });
    return seed;
}

MainCredit::MainCredit(test::FakeCloud& cloud, test::SeededBackOffice& office, MainStoreScope scope)
    : cloud_(cloud), above_(cloud.handler()), office_(office), scope_(std::move(scope)) {
    // The handler holds this object's address, and above_ was read before it is replaced here.
    // Requests other than the snapshot GET go on to above_, or stay unanswered when there was
    // none.
    cloud_.handleWith([this](const test::RecordedRequest& request) -> std::optional<test::FakeAnswer> {
        if (request.method == "GET" && request.path() == kSnapshot) return snapshot(request);
        return above_ ? above_(request) : std::nullopt;
    });
}

// Handlers stacked on one cloud must come off in reverse order of construction. Otherwise this
// would drop a later one still in use, or that one would later put back a handler pointing to this
// destroyed object.
MainCredit::~MainCredit() { cloud_.handleWith(above_); }

test::FakeAnswer MainCredit::snapshot(const test::RecordedRequest& request) const {
    if (std::optional<test::FakeAnswer> refused = test::FakeAnswer::refusedBearer(request, test::FakeMainLogin::kToken)) {
        return *refused;
    }
    Json methods = Json::array();
    for (const Json& method : office_.paymentMethods()) {
        // A method without a system_key reads as null here and is left out too.
        if (method.value("system_key", Json()) != "ON_ACCOUNT") continue;
        methods.push_back({{"id", method.at("id")},
                           {"system_key", "ON_ACCOUNT"},
                           {"display_name", method.at("name")},
                           {"status", method.at("status")}});
    }
    const std::string asOf = utcIsoText(serviceNow());
    Json customers = Json::array();
    for (const Json& row : office_.credit().accountRows()) {
        customers.push_back({{"customer_id", row.at("customerId")},
                             {"credit_limit", moneyText(test::memberUnits(row, "creditLimit"))},
                             {"balance", moneyText(test::memberUnits(row, "balance"))}});
    }
    // The same accounts are the same snapshot, whenever it is asked for.
    const std::string fingerprint = WireJson::canonicalHash(Json{{"payment_methods", methods}, {"customers", customers}});
    // An asker who names the current fingerprint as known gets a null directive. Once a balance
    // moves, say from 100 to 80, the hash differs and the whole snapshot is sent.
    if (test::queryValue(request, "known") == fingerprint) return test::jsonAnswer(200, {{"directive", nullptr}});
    // The time joins the rows only after hashing. Within the hash it would give unchanged accounts
    // a new fingerprint at a later ask, and known would stop matching.
    for (Json& customer : customers) customer["as_of"] = asOf;
    return test::jsonAnswer(200, {{"directive",
                                   {{"type", "CREDIT_SNAPSHOT"},
                                    {"schema_version", "1"},
                                    {"fingerprint", fingerprint},
                                    {"as_of", asOf},
                                    {"basis", {{"synced", syncedWords(serviceNow())}}},
                                    {"payment_methods", methods},
                                    {"customers", customers},
                                    {"companies", Json::array()},
                                    {"products", Json::array()}}}});
}

std::vector<Json> MainCredit::changes(const OperationEnvelope& envelope) {
    const Json payload = envelope.payload();
    const std::string& type = envelope.operation().operationType();
    if (type == "CUSTOMER_PAYMENT") {
        std::vector<Json> echo = payments_.changes(envelope);
        // The echo is made first because the books take the payment under the number it carries;
        // front() needs at least one change in it.
        takePayment(payload, echo.front().at("payload"));
        return echo;
    }
    if (type == "ORDER_APPROVAL") {
        const Json order = memberOr(payload, "order", Json::object());
        // Kept until closure, whose posting names the sale by this number.
        orderNumbers_[test::memberText(order, "id")] = test::memberText(order, "order_number");
    } else if (type == "ORDER_PAYMENT") {
        // Each on-account capture adds its own share: 30 and 20 on one order are posted as two
        // entries, not as 50. Captures naming no customer are skipped, so an order paid fully in
        // cash gets no entry in owed_.
        for (const Json& capture : memberOr(payload, "payments", Json::array())) {
            const Json request = memberOr(capture, "request_snapshot", Json::object());
            const Json onAccount = memberOr(request, "on_account", Json::object());
            if (!onAccount.contains("customer_id")) continue;
            owed_[test::memberText(payload, "order_id")].push_back(
                {test::memberText(onAccount, "customer_id"), test::memberText(request, "allocated_amount")});
        }
    } else if (type == "ORDER_CLOSURE") {
        const std::string orderId = test::memberText(payload, "order_id");
        const auto owed = owed_.find(orderId);
        // Nothing is owed on this order, so its closure leaves the books alone.
        if (owed == owed_.end()) return {};
        const std::string day = test::memberText(payload, "business_date");
        for (const OwedShare& share : owed->second) {
            // The sale counts on the closure's business date, not the payment's. Without an
            // earlier approval the order number is an empty text.
            office_.credit().takeSaleOnAccount(share.customerId, share.amount, day, orderNumbers_[orderId]);
        }
        // Forgetting the shares keeps a repeated closure of the order from raising the balance
        // twice.
        owed_.erase(owed);
    }
    return {};
}

void MainCredit::takePayment(const Json& payment, const Json& echoed) {
    office_.credit().takeBranchPayment({.customerId = test::memberText(payment, "customer_id"),
                                        .amount = test::memberText(payment, "amount"),
                                        .day = test::memberText(payment, "business_date"),
                                        .number = test::memberText(echoed, "number"),
                                        .moneyAccountId = moneyAccountOf(test::memberText(payment, "payment_method_id"))});
}

// Money a method sends to a bank arrives there; the rest stays in the branch's drawer.
std::string MainCredit::moneyAccountOf(const std::string& methodId) const {
    // A method that is unknown, or whose account is null, falls through to the drawer search.
    for (const Json& method : office_.paymentMethods()) {
        const Json arrives = method.value("arrives_in_money_account_id", Json());
        if (method.value("id", "") == methodId && arrives.is_string()) return arrives.get<std::string>();
    }
    for (const Json& place : memberOr(office_.credit().moneyPlaces(), "moneyAccounts", Json::array())) {
        // Drawers of other branches are passed over; the first one of this Main's branch is taken.
        if (place.value("kind", "") == "DRAWER" && place.value("branchId", Json()) == scope_.branchId()) {
            return place.at("id").get<std::string>();
        }
    }
    // Neither a bank nor a drawer was found, and the caller passes the empty id on.
    return {};
}

}  // namespace tovera::local
