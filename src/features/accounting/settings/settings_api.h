#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_http.h"

namespace tovera {

class AccountingScope;
struct AccountChoice;
struct AccountingSettings;
struct EntryPreview;
struct MappingData;
struct OpeningPreview;
struct OpeningResult;
struct PeriodRow;
struct PreviewDocument;
struct AssignSummary;
struct RecommendedTaxes;
struct TaxList;
struct TaxProductsPage;

namespace settings {
struct BankChoice;
struct ExpenseCategory;
struct PaymentMethodRow;
struct SupplierChoice;
}  // namespace settings

// The books' configuration as the settings pages read and change it. Each
// call is one request; nothing is kept or retried, and every failure of the
// request is an AccountingFailure. Bodies the callers build are sent as given.
class CloudSettingsApi {
public:
    explicit CloudSettingsApi(AccountingHttp client) : client_(std::move(client)) {}

    // None while the answer holds no settings object (accounting not started).
    QCoro::Task<std::optional<AccountingSettings>> settings() const;
    // Both answer the settings in force, or fail with "Expected settings".
    QCoro::Task<AccountingSettings> saveSettings(Json patch) const;
    QCoro::Task<AccountingSettings> setup(Json body) const;

    QCoro::Task<RecommendedTaxes> recommendedTaxes() const;
    QCoro::Task<TaxList> taxes() const;
    // The answers of these two are not read.
    QCoro::Task<void> addTax(std::string name, std::string nameAr, std::string rate) const;
    QCoro::Task<void> changeTax(std::string id, Json patch) const;
    // One page of at most 200 products, narrowed by what is given.
    QCoro::Task<TaxProductsPage> taxProducts(std::string id, std::optional<std::string> category,
                                             std::optional<std::string> search) const;
    // A preview tells what saving the same keys would change, and changes nothing.
    QCoro::Task<AssignSummary> assign(std::string id, std::vector<std::string> productKeys, bool preview = false) const;

    // The counter's payment methods that are not stopped, from the point-of-sale API.
    QCoro::Task<std::vector<settings::PaymentMethodRow>> paymentMethods() const;
    QCoro::Task<std::vector<settings::BankChoice>> banks() const;
    // The changes with the method's row version added; the answer is not read.
    QCoro::Task<void> changePaymentMethod(settings::PaymentMethodRow method, Json changes) const;

    QCoro::Task<MappingData> mapping() const;
    // A line's account from a day on; no category for a line of a role alone.
    QCoro::Task<void> setRule(std::string accountId, std::optional<std::string> category, std::string effectiveFrom,
                              std::string role) const;
    QCoro::Task<EntryPreview> preview(PreviewDocument document) const;
    // The documents of the journal's first page whose entries a preview can run again.
    QCoro::Task<std::vector<PreviewDocument>> previewDocuments() const;
    // Every account below the two top levels that is not archived, by code.
    QCoro::Task<std::vector<AccountChoice>> postingAccounts() const;

    QCoro::Task<std::vector<settings::ExpenseCategory>> categories(bool includeArchived) const;
    // The expense accounts without accounts under them that are not archived, by code.
    QCoro::Task<std::vector<AccountChoice>> expenseAccounts() const;
    // The answers of these two are not read.
    QCoro::Task<void> addCategory(std::string accountCode, std::string name, std::string nameAr) const;
    QCoro::Task<void> changeCategory(std::string id, Json patch) const;

    QCoro::Task<OpeningPreview> openingPreview() const;
    QCoro::Task<OpeningResult> postOpening(Json body) const;
    // At most 200 suppliers of the inventory, matching the query.
    QCoro::Task<std::vector<settings::SupplierChoice>> suppliers(std::string query) const;

    QCoro::Task<std::vector<PeriodRow>> periods() const;
    // The server locks the month ("YYYY-MM-01"); the answer is not read.
    QCoro::Task<void> lock(std::string month) const;
    QCoro::Task<void> closeYear(int year) const;
    // The net profit between two days; none when the answer holds no text for it.
    QCoro::Task<std::optional<std::string>> profit(std::string from, std::string to) const;

private:
    AccountingHttp client_;
};

// A fresh client over the scope's workspace.
CloudSettingsApi settingsApiOf(const AccountingScope& scope);

}  // namespace tovera
