/*
 * Turns the service's loyalty data into a LoyaltySnapshot and writes it back as JSON. Two readers,
 * one for a directive and one for checkpoint dataset rows, check their own envelope and then hand
 * the same pieces to decode, which fills the shared fields. Marks and exactness sit outside
 * decode: the directive reader adds them afterwards, marked replaces them on a copy, and a
 * checkpoint snapshot starts without them. Customer ids are lower-cased on reading and again on
 * lookup, so both sides must keep doing this for a match.
 */
#include "protocol/sales/loyalty_snapshot.h"

#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/sales/snapshot_fields.h"

namespace tovera {
namespace {

// Text or null; absent counts as null. Another kind is not a format error.
std::optional<std::string> textOrNull(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    if (member == nullptr || member->is_null()) return std::nullopt;
    if (!member->is_string()) throw TypeError("Expected text or null");
    return member->get<std::string>();
}

LoyaltySnapshot::Settings settingsOf(const Json& settings) {
    const Json* enabled = findMember(settings, "enabled");
    const Json* medicines = findMember(settings, "medicines_allowed");
    // An empty result joins the two flags in the check below, so settings without usable months
    // are refused rather than read as 0 months.
    const std::optional<std::int64_t> months = jsonInt64Member(settings, "expiry_months");
    if (enabled == nullptr || !enabled->is_boolean() || medicines == nullptr || !medicines->is_boolean() || !months) {
        throw FormatException("Loyalty settings are not valid");
    }
    LoyaltySnapshot::Settings read;
    read.enabled = enabled->get<bool>();
    read.medicinesAllowed = medicines->get<bool>();
    read.expiryMonths = *months;
    // Amounts are held as Money units, not as text; toJson turns them back through moneyText, so
    // the two must change together.
    read.earnAmount = Money(stringField(settings, "earn_amount")).units();
    read.pointValue = Money(stringField(settings, "point_value")).units();
    read.minPoints = integerField(settings, "min_points");
    return read;
}

}  // namespace

LoyaltySnapshot LoyaltySnapshot::fromDirective(const Json& directive) {
    // Both members are checked before anything else is read, so a directive of another type or
    // schema stops here with one message.
    if (!memberIs(directive, "type", "LOYALTY_SNAPSHOT") || !memberIs(directive, "schema_version", "1")) {
        throw FormatException("Unsupported loyalty snapshot");
    }
    // The results are dropped here; decode reads both members again from the same object.
    stringField(directive, "fingerprint");
    stringField(directive, "as_of");
    const Json& settings = objectField(directive, "settings");
    const Json* method = findMember(directive, "payment_method");
    const Json& customers = snapshotObjectList(directive, "customers");
    // A payment method that is absent, null or not an object is passed as nullptr and leaves the
    // snapshot without one; it does not fail the directive.
    LoyaltySnapshot snapshot =
        decode(directive, settings, method != nullptr && method->is_object() ? method : nullptr, listElements(customers));
    // decode leaves the marks unset and exact false, so they are filled in after it returns.
    snapshot.appliedMarks_ = directiveMarks(directive);
    snapshot.exact_ = directiveMarksExact(directive);
    return snapshot;
}

LoyaltySnapshot LoyaltySnapshot::fromCheckpoint(const Json& block, const CheckpointDatasetRows& datasets) {
    if (!memberIs(block, "schema_version", "1")) throw FormatException("Unsupported loyalty snapshot");
    const std::vector<Json>& settings = datasetRows(datasets, "loyalty.settings");
    // Zero rows and two rows are both refused, since neither gives one definite set of settings.
    if (settings.size() != 1) throw FormatException("One loyalty settings row required");
    stringField(block, "fingerprint");
    stringField(block, "as_of");
    const std::vector<Json>& methods = datasetRows(datasets, "loyalty.payment_methods");
    // The pointer refers into the caller's datasets and is used during decode alone; the snapshot
    // keeps copies.
    return decode(block, settings.front(), methods.empty() ? nullptr : &methods.front(),
                  datasetRows(datasets, "loyalty.customers"));
}

LoyaltySnapshot LoyaltySnapshot::decode(const Json& head, const Json& settings, const Json* method,
                                        const std::vector<Json>& customers) {
    LoyaltySnapshot snapshot;
    snapshot.fingerprint_ = fingerprintField(head, "Loyalty snapshot fingerprint required");
    snapshot.asOf_ = isoDateTimeField(head, "as_of");
    snapshot.settings_ = settingsOf(settings);
    // The method counts as active when its status is ACTIVE; another status still gives a method,
    // but an inactive one.
    if (method != nullptr) {
        snapshot.paymentMethod_ = PaymentMethod{memberIs(*method, "status", "ACTIVE"), uuidText(*method, "id"),
                                                stringField(*method, "display_name")};
    }
    for (const Json& customer : customers) {
        // Lower-casing here is what lets customer() find the entry whatever case the caller's id
        // has.
        std::string id = lowerAscii(uuidText(customer, "customer_id"));
        Balance balance;
        balance.active = memberIsTrue(customer, "active");
        balance.balance = integerField(customer, "balance");
        balance.lastPurchaseOn = textOrNull(customer, "last_purchase_on");
        balance.expiresOn = textOrNull(customer, "expires_on");
        putInOrder(snapshot.balances_, std::move(id), std::move(balance));
    }
    return snapshot;
}

// The programme and medicines are off, yet the amounts are still filled: 100 to earn, a point
// worth 1, at least 10 points and 2 months to expiry.
LoyaltySnapshot::Settings LoyaltySnapshot::unknownSettings() {
    return Settings{.enabled = false,
                    .earnAmount = Money("100").units(),
                    .pointValue = Money("1").units(),
                    .minPoints = 10,
                    .expiryMonths = 2,
                    .medicinesAllowed = false};
}

// Writes the form that fromDirective reads, so type, schema_version and the member names must stay
// in step with it. Point counts go out as text and expiry_months as a number. An inactive method
// is written as STOPPED, whatever its status text was when read.
Json LoyaltySnapshot::toJson() const {
    Json method = nullptr;
    if (paymentMethod_) {
        method = Json{{"id", paymentMethod_->id},
                      {"display_name", paymentMethod_->name},
                      {"status", paymentMethod_->active ? "ACTIVE" : "STOPPED"}};
    }
    Json customers = Json::array();
    for (const auto& [id, balance] : balances_) {
        customers.push_back(Json{{"customer_id", id},
                                 {"active", balance.active},
                                 {"balance", balance.balance.str()},
                                 {"last_purchase_on", textOrNull(balance.lastPurchaseOn)},
                                 {"expires_on", textOrNull(balance.expiresOn)}});
    }
    Json written{{"type", "LOYALTY_SNAPSHOT"},
                 {"schema_version", "1"},
                 {"fingerprint", fingerprint_},
                 {"as_of", asOf_},
                 {"settings",
                  {{"enabled", settings_.enabled},
                   {"earn_amount", moneyText(settings_.earnAmount)},
                   {"point_value", moneyText(settings_.pointValue)},
                   {"min_points", settings_.minPoints.str()},
                   {"expiry_months", settings_.expiryMonths},
                   {"medicines_allowed", settings_.medicinesAllowed}}},
                 {"payment_method", std::move(method)},
                 {"customers", std::move(customers)}};
    // Marks go in last, onto the finished object, and fromDirective reads them from that same top
    // level.
    writeMarks(written, appliedMarks_, exact_);
    return written;
}

// The snapshot itself stays unchanged. The copy has a mark set even when it is empty, which
// differs from having none, and leaving out exact resets it to false.
LoyaltySnapshot LoyaltySnapshot::marked(std::set<std::string> marks, bool exact) const {
    LoyaltySnapshot copy = *this;
    copy.appliedMarks_ = std::move(marks);
    copy.exact_ = exact;
    return copy;
}

LoyaltySnapshot::Balance LoyaltySnapshot::customer(const std::string& customerId) const {
    const std::string id = lowerAscii(customerId);
    // A linear scan, because balances_ is a list that keeps the received order; the cost grows
    // with the number of customers.
    for (const auto& [listed, balance] : balances_) {
        if (listed == id) return balance;
    }
    return Balance{.active = true, .balance = 0, .expiresOn = std::nullopt, .lastPurchaseOn = std::nullopt};
}

}  // namespace tovera
