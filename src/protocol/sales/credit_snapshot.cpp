/*
 * Reads the credit snapshot from either of two sources, a cloud directive or a checkpoint section,
 * and writes it back in the directive form. Both entry points check the version and gather four
 * row lists, then share one decoder, so the two sources give the same ids, money units and
 * filtering. Failures are thrown as the decoder meets them, and the snapshot is returned only once
 * every row has been read. The applied marks are kept apart from this: a directive's are added
 * after decoding, and a copy with other marks can be made later.
 */
#include "protocol/sales/credit_snapshot.h"

#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/sales/snapshot_fields.h"

namespace tovera {
namespace {

// Surrounding white space aside, plain digits with an optional fraction, not above 100.
bool isPercent(std::string_view text) {
    // Both tests use the trimmed text, and the form is matched first so that the comparison sees
    // only a decimal. " 100.0 " passes because it equals 100 by value; "100.01" does not.
    const std::string_view trimmed = trimWhiteSpace(text);
    return matchDecimal(trimmed).has_value() && compareDecimals(trimmed, "100") <= 0;
}

}  // namespace

// The percentage is checked but kept as the text that came, surrounding spaces included, and
// toJson writes that same text back.
CreditCompany CreditCompany::fromJson(const Json& company) {
    CreditCompany read;
    read.discountPercent = stringField(company, "discount_percent");
    if (!isPercent(read.discountPercent)) throw FormatException("discount_percent must be 0 to 100");
    // Both switches must be present as real booleans. A missing one is refused rather than taken
    // as false, which would silently drop an approval step or the market price rule.
    const Json* approval = findMember(company, "approval_required");
    const Json* market = findMember(company, "charges_market_price");
    if (approval == nullptr || !approval->is_boolean() || market == nullptr || !market->is_boolean()) {
        throw FormatException("Company switches must be true or false");
    }
    read.approvalRequired = approval->get<bool>();
    read.chargesMarketPrice = market->get<bool>();
    read.id = uuidField(company, "id");
    read.nameEn = stringField(company, "name_en");
    // The Arabic name is optional: missing, null or not text, it becomes empty, and name() then
    // falls back to the English one.
    const Json* arabic = findMember(company, "name_ar");
    read.nameAr = arabic != nullptr && arabic->is_string() ? arabic->get<std::string>() : "";
    // Any status text other than "ACTIVE" counts as stopped, and toJson writes it as "STOPPED", so
    // another wording does not survive a round trip.
    read.active = stringField(company, "status") == "ACTIVE";
    return read;
}

Json CreditCompany::toJson() const {
    return Json{{"id", id},
                {"name_en", nameEn},
                {"name_ar", nameAr},
                {"approval_required", approvalRequired},
                {"discount_percent", discountPercent},
                {"charges_market_price", chargesMarketPrice},
                {"status", active ? "ACTIVE" : "STOPPED"}};
}

// The result refers to a field of this company, so it must not be used after the company is gone
// or changed.
const std::string& CreditCompany::name(bool arabic) const { return arabic && !isBlank(nameAr) ? nameAr : nameEn; }

CreditSnapshot CreditSnapshot::fromDirective(const Json& directive) {
    if (!memberIs(directive, "type", "CREDIT_SNAPSHOT") || !memberIs(directive, "schema_version", "1")) {
        throw FormatException("Unsupported credit snapshot");
    }
    // The two results are dropped: decode reads both members again, so these calls matter only for
    // what they refuse, before any list is looked at.
    stringField(directive, "fingerprint");
    stringField(directive, "as_of");
    const Json& basis = objectField(directive, "basis");
    const Json& methods = snapshotObjectList(directive, "payment_methods");
    const Json& customers = snapshotObjectList(directive, "customers");
    const Json& companies = snapshotObjectList(directive, "companies");
    const Json& products = snapshotObjectList(directive, "products");
    // The four lists go in the order of the members of Rows. They share one type, so a swapped
    // pair would still compile and decode the wrong rows.
    CreditSnapshot snapshot = decode(directive, basis,
                                   {listElements(methods), listElements(customers), listElements(companies),
                                    listElements(products)});
    // decode leaves the marks unset, so they have to be added after it. A snapshot from a
    // checkpoint keeps them unset.
    snapshot.appliedMarks_ = directiveMarks(directive);
    snapshot.exact_ = directiveMarksExact(directive);
    return snapshot;
}

CreditSnapshot CreditSnapshot::fromCheckpoint(const Json& section, const CheckpointDatasetRows& datasets) {
    if (!memberIs(section, "schema_version", "1")) throw FormatException("Unsupported credit snapshot");
    stringField(section, "fingerprint");
    stringField(section, "as_of");
    const Json& basis = objectField(section, "basis");
    return decode(section, basis,
                {datasetRows(datasets, "credit.payment_methods"), datasetRows(datasets, "credit.customer_accounts"),
                 datasetRows(datasets, "credit.insurance_companies"), datasetRows(datasets, "credit.market_prices")});
}

// Rows holds only references, so the lists must live until this call ends. Everything the snapshot
// keeps is copied out of them.
CreditSnapshot CreditSnapshot::decode(const Json& head, const Json& basis, const Rows& rows) {
    CreditSnapshot snapshot;
    snapshot.fingerprint_ = fingerprintField(head, "Credit snapshot fingerprint required");
    snapshot.asOf_ = isoDateTimeField(head, "as_of");
    const Json* synced = findMember(basis, "synced");
    snapshot.synced_ = synced != nullptr && synced->is_string() ? synced->get<std::string>() : "";
    for (const Json& method : rows.paymentMethods) {
        const Json* key = findMember(method, "system_key");
        // Other payment methods are skipped before their id and name are read, so a fault in an
        // ordinary method's row does not fail the credit snapshot. Past this test the key is known
        // to be text and can be dereferenced below.
        if (!isOneOf(key, {"ON_ACCOUNT", "INSURANCE"})) continue;
        CreditPaymentMethod read;
        read.id = uuidText(method, "id");
        read.name = stringField(method, "display_name");
        read.active = memberIs(method, "status", "ACTIVE");
        read.systemKey = key->get<std::string>();
        snapshot.paymentMethods_.push_back(std::move(read));
    }
    for (const Json& customer : rows.customers) {
        // Lower-casing comes before the insert so that ids differing only in letter case meet
        // under one key. Lookups in accounts() must use lower case too.
        std::string id = lowerAscii(uuidText(customer, "customer_id"));
        // The zero is a placeholder; the next statement sets the balance, after the limit has been
        // read.
        CreditFigures figures{.balance = 0, .limit = moneyUnitsField(customer, "credit_limit")};
        figures.balance = moneyUnitsField(customer, "balance");
        putInOrder(snapshot.accounts_, std::move(id), std::move(figures));
    }
    for (const Json& company : rows.companies) snapshot.companies_.push_back(CreditCompany::fromJson(company));
    for (const Json& product : rows.products) {
        std::string id = lowerAscii(uuidText(product, "product_id"));
        putInOrder(snapshot.marketPrices_, std::move(id), moneyUnitsField(product, "latest_market_price"));
    }
    return snapshot;
}

// The result uses the member names that fromDirective reads. Ids of customers and products come
// out in lower case, and each customer row carries the snapshot's own as-of time, since decode
// keeps none per row.
Json CreditSnapshot::toJson() const {
    Json methods = Json::array();
    for (const CreditPaymentMethod& method : paymentMethods_) {
        methods.push_back(Json{{"id", method.id},
                               {"system_key", method.systemKey},
                               {"display_name", method.name},
                               {"status", method.active ? "ACTIVE" : "STOPPED"}});
    }
    Json customers = Json::array();
    for (const auto& [id, figures] : accounts_) {
        customers.push_back(Json{{"customer_id", id},
                                 {"credit_limit", moneyText(figures.limit)},
                                 {"balance", moneyText(figures.balance)},
                                 {"as_of", asOf_}});
    }
    Json companies = Json::array();
    for (const CreditCompany& company : companies_) companies.push_back(company.toJson());
    Json products = Json::array();
    for (const auto& [id, price] : marketPrices_) {
        products.push_back(Json{{"product_id", id}, {"latest_market_price", moneyText(price)}});
    }
    // The doubled braces around "synced" make the basis an object, which is where decode looks for
    // it; a single pair would make an array of two texts.
    Json written{{"type", "CREDIT_SNAPSHOT"},
                 {"schema_version", "1"},
                 {"fingerprint", fingerprint_},
                 {"as_of", asOf_},
                 {"basis", {{"synced", synced_}}},
                 {"payment_methods", std::move(methods)},
                 {"customers", std::move(customers)},
                 {"companies", std::move(companies)},
                 {"products", std::move(products)}};
    writeMarks(written, appliedMarks_, exact_);
    return written;
}

// Afterwards the marks are set even when the given set is empty, which differs from a snapshot
// that has none. Leaving out the second argument resets exactness to false.
CreditSnapshot CreditSnapshot::marked(std::set<std::string> marks, bool exact) const {
    CreditSnapshot copy = *this;
    copy.appliedMarks_ = std::move(marks);
    copy.exact_ = exact;
    return copy;
}

std::string CreditSnapshot::syncedTime() const {
    const std::optional<std::string> time = firstClockTime(synced_);
    return time ? *time : synced_;
}

}  // namespace tovera
