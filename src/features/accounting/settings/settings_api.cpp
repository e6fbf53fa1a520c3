#include "features/accounting/settings/settings_api.h"

#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/settings.h"
#include "protocol/accounting/settings_choices.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "transport/url_encoding.h"

namespace tovera {
namespace {

AccountingSettings settingsOf(const Json& answer) {
    std::optional<AccountingSettings> settings = AccountingSettings::maybe(answer);
    if (!settings) throw FormatException("Expected settings");
    return *std::move(settings);
}

}  // namespace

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

QCoro::Task<MappingData> CloudSettingsApi::mapping() const {
    QCoro::Task<Json> reading = client_.get("/mapping");
    const Json answer = co_await std::move(reading);
    co_return MappingData::fromJson(answer);
}

QCoro::Task<void> CloudSettingsApi::setRule(std::string accountId, std::optional<std::string> category,
                                            std::string effectiveFrom, std::string role) const {
    Json body = {{"role", role}};
    if (category) body["category"] = *category;
    body["accountId"] = accountId;
    body["effectiveFrom"] = effectiveFrom;
    QCoro::Task<Json> sending = client_.put("/mapping", std::move(body));
    co_await std::move(sending);
}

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
        if (isOneOf(document.sourceType,
                    {"ORDER", "PAID_RETURN", "RECEIPT", "SUPPLIER_RETURN", "TRANSFER", "COUNT", "WASTE", "PAYOUT"})) {
            documents.push_back(std::move(document));
        }
    }
    co_return documents;
}

QCoro::Task<std::vector<AccountChoice>> CloudSettingsApi::postingAccounts() const {
    QCoro::Task<Json> reading = client_.get("/accounts");
    const Json answer = co_await std::move(reading);
    co_return AccountChoice::fromTree(answer);
}

QCoro::Task<std::vector<settings::ExpenseCategory>> CloudSettingsApi::categories(bool includeArchived) const {
    AccountingQuery query;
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
    QCoro::Task<Json> reading =
        client_.get("/api/v1/inventory/suppliers", {{"q", std::move(query)}, {"limit", "200"}});
    const Json answer = co_await std::move(reading);
    co_return decodeAll<settings::SupplierChoice>(onlyObjectsIn(answer, "items"));
}

CloudSettingsApi settingsApiOf(const AccountingScope& scope) { return CloudSettingsApi(scope.workspace().client()); }

}  // namespace tovera
