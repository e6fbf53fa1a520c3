/*
 * Turns each settings operation of the books into one HTTP request on the shared client_ and
 * decodes the JSON that comes back. A call builds its path, query or body, starts the request as a
 * task, awaits it, and only then reads the answer, so a failed request never reaches the decoding.
 * Ids and months that go into a path are encoded first, and list answers are read from their
 * "items" and sometimes filtered here. Calls share no state besides the client, so a change made
 * by one is seen by another only through a new request.
 */
#include "features/accounting/settings/settings_api.h"

#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/ledger.h"
#include "protocol/accounting/settings.h"
#include "protocol/accounting/settings_choices.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "transport/url_encoding.h"

namespace tovera {
namespace {

// For answers that must hold settings: a missing object becomes an exception that the awaiting
// caller receives. The local optional ends with this function, so its value is moved out rather
// than copied.
AccountingSettings settingsOf(const Json& answer) {
    std::optional<AccountingSettings> settings = AccountingSettings::maybe(answer);
    if (!settings) throw FormatException("Expected settings");
    return *std::move(settings);
}

}  // namespace

// An answer without settings is a valid result here, so this returns the optional directly instead
// of going through settingsOf, which would throw.
QCoro::Task<std::optional<AccountingSettings>> CloudSettingsApi::settings() const {
    QCoro::Task<Json> reading = client_.get("/settings");
    const Json answer = co_await std::move(reading);
    co_return AccountingSettings::maybe(answer);
}

QCoro::Task<AccountingSettings> CloudSettingsApi::saveSettings(Json patch) const {
    QCoro::Task<Json> sending = client_.patch("/settings", std::move(patch));
    const Json answer = co_await std::move(sending);
    co_return settingsOf(answer);
}

QCoro::Task<AccountingSettings> CloudSettingsApi::setup(Json body) const {
    QCoro::Task<Json> sending = client_.post("/setup", std::move(body));
    const Json answer = co_await std::move(sending);
    co_return settingsOf(answer);
}

QCoro::Task<RecommendedTaxes> CloudSettingsApi::recommendedTaxes() const {
    QCoro::Task<Json> reading = client_.get("/recommended-taxes");
    const Json answer = co_await std::move(reading);
    co_return RecommendedTaxes::fromJson(answer);
}

QCoro::Task<TaxList> CloudSettingsApi::taxes() const {
    QCoro::Task<Json> reading = client_.get("/taxes");
    const Json answer = co_await std::move(reading);
    co_return TaxList::fromJson(answer);
}

// The rate is sent as the text it was given; nothing here parses or rounds it, so "15" and "15.00"
// go out as different strings.
QCoro::Task<void> CloudSettingsApi::addTax(std::string name, std::string nameAr, std::string rate) const {
    QCoro::Task<Json> sending = client_.post("/taxes", Json{{"name", name}, {"nameAr", nameAr}, {"rate", rate}});
    co_await std::move(sending);
}

QCoro::Task<void> CloudSettingsApi::changeTax(std::string id, Json patch) const {
    // The id is encoded before it is joined to the path, so that a character such as "/" inside it
    // cannot add a path segment of its own.
    QCoro::Task<Json> sending = client_.patch("/taxes/" + encodePathComponent(id), std::move(patch));
    co_await std::move(sending);
}

QCoro::Task<TaxProductsPage> CloudSettingsApi::taxProducts(std::string id, std::optional<std::string> category,
                                                           std::optional<std::string> search) const {
    AccountingQuery query;
    // Presence decides, not the text: a filter holding an empty string is still sent, and only
    // nullopt leaves it out. With category "A" and no search the query is category=A and
    // pageSize=200.
    if (category) query.emplace_back("category", *category);
    if (search) query.emplace_back("search", *search);
    query.emplace_back("pageSize", "200");
    QCoro::Task<Json> reading = client_.get("/taxes/" + encodePathComponent(id) + "/products", std::move(query));
    const Json answer = co_await std::move(reading);
    co_return TaxProductsPage::fromJson(answer);
}

QCoro::Task<AssignSummary> CloudSettingsApi::assign(std::string id, std::vector<std::string> productKeys, bool preview) const {
    Json body = {{"productKeys", productKeys}};
    // The key is added for a preview only; an actual assignment carries no "preview" at all,
    // rather than false. Keys "p1" and "p2" with preview set give
    // {"productKeys":["p1","p2"],"preview":true}.
    if (preview) body["preview"] = true;
    QCoro::Task<Json> sending = client_.post("/taxes/" + encodePathComponent(id) + "/assign", std::move(body));
    const Json answer = co_await std::move(sending);
    co_return AssignSummary::fromJson(answer);
}

QCoro::Task<std::vector<settings::PaymentMethodRow>> CloudSettingsApi::paymentMethods() const {
    QCoro::Task<Json> reading = client_.get("/api/v1/pos/payment-methods");
    const Json answer = co_await std::move(reading);
    std::vector<settings::PaymentMethodRow> methods;
    // The loop keeps the decoded rows alive, which lets the kept ones be moved out instead of
    // copied. Stopped rows are decoded too before being dropped, so the filter does not spare them
    // from decoding; the others keep their order.
    for (settings::PaymentMethodRow& method : decodeAll<settings::PaymentMethodRow>(onlyObjectsIn(answer, "items"))) {
        if (!method.stopped) methods.push_back(std::move(method));
    }
    co_return methods;
}

QCoro::Task<std::vector<settings::BankChoice>> CloudSettingsApi::banks() const {
    QCoro::Task<Json> reading = client_.get("/api/v1/pos/payment-methods/bank-accounts");
    const Json answer = co_await std::move(reading);
    co_return decodeAll<settings::BankChoice>(onlyObjectsIn(answer, "items"));
}

QCoro::Task<void> CloudSettingsApi::changePaymentMethod(settings::PaymentMethodRow method, Json changes) const {
    // This overwrites any value the caller put under the same key. Pass the method as it was last
    // read, since its rowVersion tells the server which state the changes were based on.
    changes["expected_row_version"] = method.rowVersion;
    QCoro::Task<Json> sending =
        client_.patch("/api/v1/pos/payment-methods/" + encodePathComponent(method.id), std::move(changes));
    co_await std::move(sending);
}

QCoro::Task<MappingData> CloudSettingsApi::mapping() const {
    QCoro::Task<Json> reading = client_.get("/mapping");
    const Json answer = co_await std::move(reading);
    co_return MappingData::fromJson(answer);
}

QCoro::Task<void> CloudSettingsApi::setRule(std::string accountId, std::optional<std::string> category,
                                            std::string effectiveFrom, std::string role) const {
    Json body = {{"role", role}};
    // Without a category the key is left out instead of being sent as null, so a rule for a role
    // alone has just role, accountId and effectiveFrom.
    if (category) body["category"] = *category;
    body["accountId"] = accountId;
    body["effectiveFrom"] = effectiveFrom;
    QCoro::Task<Json> sending = client_.put("/mapping", std::move(body));
    co_await std::move(sending);
}

// The document's sourceType and sourceId travel under other names, "kind" and "documentId", so
// rows from previewDocuments can be passed here unchanged.
QCoro::Task<EntryPreview> CloudSettingsApi::preview(PreviewDocument document) const {
    QCoro::Task<Json> sending =
        client_.post("/mapping/preview", Json{{"kind", document.sourceType}, {"documentId", document.sourceId}});
    const Json answer = co_await std::move(sending);
    co_return EntryPreview::fromJson(answer);
}

QCoro::Task<std::vector<PreviewDocument>> CloudSettingsApi::previewDocuments() const {
    QCoro::Task<Json> reading = client_.get("/journal", {{"pageSize", "50"}});
    const Json answer = co_await std::move(reading);
    std::vector<PreviewDocument> documents;
    for (PreviewDocument& document : decodeAll<PreviewDocument>(onlyObjectsIn(answer, "items"))) {
        // The filter runs after the page of 50 was fetched and no further page is asked for. If 12
        // of the 50 entries have one of these types, 12 documents come back; if none has, the list
        // is empty even when older entries would match. Entries that name the same document are
        // not merged.
        if (isOneOf(document.sourceType,
                    {"ORDER", "PAID_RETURN", "RECEIPT", "SUPPLIER_RETURN", "TRANSFER", "COUNT", "WASTE", "PAYOUT"})) {
            documents.push_back(std::move(document));
        }
    }
    co_return documents;
}

// Sends the same request as expenseAccounts; the two differ only in which accounts AccountChoice
// picks from the answer.
QCoro::Task<std::vector<AccountChoice>> CloudSettingsApi::postingAccounts() const {
    QCoro::Task<Json> reading = client_.get("/accounts");
    const Json answer = co_await std::move(reading);
    co_return AccountChoice::fromTree(answer);
}

QCoro::Task<std::vector<settings::ExpenseCategory>> CloudSettingsApi::categories(bool includeArchived) const {
    AccountingQuery query;
    // Archived categories are asked for by adding the parameter; for false it is absent, not sent
    // as "false".
    if (includeArchived) query.emplace_back("includeArchived", "true");
    QCoro::Task<Json> reading = client_.get("/expense-categories", std::move(query));
    const Json answer = co_await std::move(reading);
    co_return decodeAll<settings::ExpenseCategory>(onlyObjectsIn(answer, "items"));
}

QCoro::Task<std::vector<AccountChoice>> CloudSettingsApi::expenseAccounts() const {
    QCoro::Task<Json> reading = client_.get("/accounts");
    const Json answer = co_await std::move(reading);
    co_return AccountChoice::expenseLeaves(answer);
}

QCoro::Task<void> CloudSettingsApi::addCategory(std::string accountCode, std::string name, std::string nameAr) const {
    QCoro::Task<Json> sending =
        client_.post("/expense-categories", Json{{"name", name}, {"nameAr", nameAr}, {"accountCode", accountCode}});
    co_await std::move(sending);
}

QCoro::Task<void> CloudSettingsApi::changeCategory(std::string id, Json patch) const {
    QCoro::Task<Json> sending = client_.patch("/expense-categories/" + encodePathComponent(id), std::move(patch));
    co_await std::move(sending);
}

QCoro::Task<OpeningPreview> CloudSettingsApi::openingPreview() const {
    QCoro::Task<Json> reading = client_.get("/opening/preview");
    const Json answer = co_await std::move(reading);
    co_return OpeningPreview::fromJson(answer);
}

QCoro::Task<OpeningResult> CloudSettingsApi::postOpening(Json body) const {
    QCoro::Task<Json> sending = client_.post("/opening", std::move(body));
    const Json answer = co_await std::move(sending);
    co_return OpeningResult::fromJson(answer);
}

QCoro::Task<std::vector<settings::SupplierChoice>> CloudSettingsApi::suppliers(std::string query) const {
    // "q" is sent even when the query is empty, and the limit goes with every search, so a caller
    // that needs a supplier beyond the limit has to narrow the text.
    QCoro::Task<Json> reading =
        client_.get("/api/v1/inventory/suppliers", {{"q", std::move(query)}, {"limit", "200"}});
    const Json answer = co_await std::move(reading);
    co_return decodeAll<settings::SupplierChoice>(onlyObjectsIn(answer, "items"));
}

QCoro::Task<std::vector<PeriodRow>> CloudSettingsApi::periods() const {
    QCoro::Task<Json> reading = client_.get("/periods");
    const Json answer = co_await std::move(reading);
    co_return PeriodRow::listFromJson(answer);
}

QCoro::Task<void> CloudSettingsApi::lock(std::string month) const {
    // The month is already in the path, so the body is an empty JSON object, {}, and not null.
    QCoro::Task<Json> sending = client_.post("/periods/" + encodePathComponent(month) + "/lock", Json::object());
    co_await std::move(sending);
}

QCoro::Task<void> CloudSettingsApi::closeYear(int year) const {
    QCoro::Task<Json> sending = client_.post("/years/" + std::to_string(year) + "/close", Json::object());
    const Json answer = co_await std::move(sending);
    // The decoded value is dropped, but decoding still matters: an exception from fromJson fails
    // the call. By then the request has been answered, so such a failure does not show that the
    // year is still open.
    static_cast<void>(YearClosed::fromJson(answer));
}

QCoro::Task<std::optional<std::string>> CloudSettingsApi::profit(std::string from, std::string to) const {
    QCoro::Task<Json> reading = client_.get("/reports/profit-and-loss", {{"from", from}, {"to", to}});
    const Json answer = co_await std::move(reading);
    if (answer.is_object()) {
        // Only a JSON string counts. "1250.50" is returned as that exact text, while a missing
        // key, null or the number 1250.5 all end in nullopt, so no amount passes through floating
        // point here.
        if (const auto found = answer.find("netProfit"); found != answer.end() && found->is_string()) {
            co_return found->get<std::string>();
        }
    }
    co_return std::nullopt;
}

// The constructor takes the client by value, so the result holds its own AccountingHttp object and
// no reference to the scope.
CloudSettingsApi settingsApiOf(const AccountingScope& scope) { return CloudSettingsApi(scope.workspace().client()); }

}  // namespace tovera
