#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_accounting_answers.h"

namespace tovera::test {

class FakeAccountingService;

// The settings routes of the fake accounting service and the books they keep:
// starting accounting (POST "/setup", refused 409 "ALREADY_SET_UP" once
// started), the settings read and changed by a PATCH of known keys only
// (another key is refused 400 "SETTINGS_INVALID" and nothing changes), the
// recommended taxes, and the opening balances: a preview worked out from what
// the test set and what was posted, and POST "/opening", which must name the
// preview's next attempt (else 409 "OPENING_CHANGED"), a capital of 0 or
// more and known suppliers (else 400 "OPENING_INVALID"). A posting replaces
// the one in force; a redo is refused 409 "OPENING_BILLS_PAID" once an
// opening bill is marked paid. The taxes are listed with their product
// counts (calculated while the settings are VAT-registered), added, changed
// and assigned: a product has one tax at a time, and an assignment (or its
// preview) of an unknown product is refused 400 "TAX_INVALID".
class FakeAccountingSettings : public FakeAccountingFamily {
public:
    explicit FakeAccountingSettings(FakeAccountingService& service) : service_(service) {}

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

    // The settings in force; the day accounting starts on is "2026-03-01".
    const Json& settings() const noexcept { return settings_; }
    void setSettings(Json settings) { settings_ = std::move(settings); }
    // The body of every PATCH "/settings" that was applied, in order.
    const std::vector<Json>& patches() const noexcept { return patches_; }
    // The body POST "/setup" was started with.
    const std::optional<Json>& setupBody() const noexcept { return setupBody_; }

    void setRecommendedTaxes(Json items) { recommended_ = std::move(items); }

    // The answer of GET "/mapping" but its rules; PUT "/mapping" adds a rule
    // (an unknown account id is refused 400 "MAPPING_INVALID").
    void setMapping(Json mapping) { mapping_ = std::move(mapping); }
    const Json& rules() const noexcept { return rules_; }
    // The journal's first page, and the entry a preview of a document answers.
    void setJournal(Json items) { journal_ = std::move(items); }
    void setPreview(Json preview) { preview_ = std::move(preview); }

    // The chart GET "/accounts" answers, as its "items" tree.
    void setAccounts(Json items) { accounts_ = std::move(items); }
    // The expense categories in order; a new one is added at the end. A
    // category must post to an expense account without children, and the
    // built-in one (with a "systemKey") keeps its account and is never archived
    // (both refused 400 "EXPENSE_CATEGORY_INVALID").
    void setCategories(std::vector<Json> categories) { categories_ = std::move(categories); }
    const std::vector<Json>& categories() const noexcept { return categories_; }

    // What the opening preview reads of the books: inventory, money accounts,
    // receivables and loyalty, as the preview's keys.
    void setOpeningBooks(Json books) { books_ = std::move(books); }
    // Supplier names by id, for the opening bills.
    void setSupplierName(const std::string& id, const std::string& name) { supplierNames_[id] = name; }
    void setBillsPaid(bool paid) { billsPaid_ = paid; }
    // Each applied posting's body, in order.
    const std::vector<Json>& openings() const noexcept { return openings_; }

    // The taxes in order, as the list shows them but their product count; a new one is added at the end.
    void setTaxes(std::vector<Json> taxes) { taxes_ = std::move(taxes); }
    const std::vector<Json>& taxes() const noexcept { return taxes_; }
    // The products {"productKey", "name", "category", "barcode"?, "taxId"?}.
    void setProducts(std::vector<Json> products) { products_ = std::move(products); }
    const std::vector<Json>& products() const noexcept { return products_; }

    static constexpr const char* kStartDate = "2026-03-01";
    // The day an assignment applies from.
    static constexpr const char* kTomorrow = "2026-03-02";

private:
    FakeAnswer setup(const RecordedRequest& request);
    FakeAnswer patchSettings(const RecordedRequest& request);
    FakeAnswer listCategories(const RecordedRequest& request) const;
    FakeAnswer addCategory(const RecordedRequest& request);
    FakeAnswer changeCategory(const RecordedRequest& request, const std::string& id);
    // The first account of the chart, parents before their children, that is wanted.
    const Json* findAccount(const std::function<bool(const Json& account, bool leaf)>& wanted) const;
    bool isExpenseLeaf(const std::string& code) const;
    FakeAnswer setRule(const RecordedRequest& request);
    FakeAnswer preview() const;
    FakeAnswer postOpening(const RecordedRequest& request);
    FakeAnswer taxRoute(const RecordedRequest& request, const std::string& rest);
    FakeAnswer listTaxes() const;
    FakeAnswer addTax(const RecordedRequest& request);
    FakeAnswer changeTax(const RecordedRequest& request, Json& tax);
    FakeAnswer taxProducts(const RecordedRequest& request, const Json& tax) const;
    FakeAnswer assign(const RecordedRequest& request, const Json& tax);
    const Json* taxWithId(const std::string& id) const;

    FakeAccountingService& service_;
    Json settings_ = {{"mode", "AUTOMATIC"}, {"salesEntries", "PER_DAY"}, {"vatRegistered", false},
                      {"accountingStartDate", kStartDate}, {"fiscalYearStartMonth", 1}};
    std::vector<Json> patches_;
    std::optional<Json> setupBody_;
    Json recommended_ = Json::array();
    Json accounts_ = Json::array();
    Json mapping_ = Json::object();
    Json rules_ = Json::array();
    Json journal_ = Json::array();
    Json preview_ = Json::object();
    std::vector<Json> categories_;
    Json books_ = Json::object();
    std::map<std::string, std::string> supplierNames_;
    bool billsPaid_ = false;
    std::vector<Json> openings_;
    std::optional<Json> posted_;
    Json openingBills_ = Json::array();
    int attempt_ = 1;
    std::vector<Json> taxes_;
    std::vector<Json> products_;
};

}  // namespace tovera::test
