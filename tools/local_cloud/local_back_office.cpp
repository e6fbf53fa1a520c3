/*
 * Builds the services that answer user accounts beside the seeded back office, and keeps their
 * stock figures in step with the Main. The constructor loads the catalogue, storage places and
 * waste lots from the installed records. It also registers report makers that read the books when
 * a report is asked for. The services stack handlers on one shared cloud, so the order in which
 * they are constructed decides which of them sees a request first. followStock later overwrites
 * the quantities that were listed at construction.
 */
#include "local_cloud/local_back_office.h"

#include <algorithm>
#include <map>
#include <set>

#include "local_cloud/service_clock.h"
#include "protocol/core/exact_values.h"
#include "support/fake_accounting_answers.h"
#include "support/fake_human_service.h"
#include "support/fake_human_warehouse.h"
#include "support/fake_main_login.h"
#include "support/scripted_calls.h"

namespace tovera::local {
namespace {

// Gives year-month-day text with leading zeros, so comparing two such strings compares the days.
std::string iso(const QDate& day) { return day.toString(Qt::ISODate).toStdString(); }

// One branch carries the whole amount, so the total and its by_branch entry are the same figure.
Json byBranch(const std::string& branchId, const BigInteger& amount) {
    return {{"amount", moneyText(amount)}, {"by_branch", {{branchId, moneyText(amount)}}}};
}

// The whole base units a lot or stock holds on hand, as the lists show them.
std::string wholeUnits(const Json& row) {
    // A row without the projection counts as "0".
    const std::string onHand = row.value("physical_on_hand_projection", "0");
    // Cuts at the point and never rounds: "12.7500" gives "12". Without a point, find returns npos
    // and substr keeps the whole text.
    return onHand.substr(0, onHand.find('.'));
}

// The sales and the cost of what was sold over the days asked, as the books posted them, and the sales days among them.
struct SoldDays {
    // Both ends belong to the period, as ISO day texts.
    std::string from;
    std::string to;
    BigInteger sales = 0;
    BigInteger cost = 0;
    std::vector<test::SalesDay> days;
};

// The totals come from the books and the daily points from the office's sales days, both over the
// same period.
SoldDays soldDays(const test::SeededBackOffice& office, const std::string& from, const std::string& to) {
    // The values fill SoldDays in its field order: from, to, sales, cost, days. Reordering the
    // fields would swap the two amounts without a compile error.
    SoldDays sold{from, to, office.books().sales(from, to), office.books().earned("5100", from, to), {}};
    for (const test::SalesDay& day : office.salesDays()) {
        // Comparing text is enough because the days are ISO dates. A sale on the first or the last
        // day of the period is kept.
        if (day.day >= from && day.day <= to) sold.days.push_back(day);
    }
    return sold;
}

// Tax, discount and returns are reported as zero, which is why total_sales and gross_sales are the
// same amount. Sales of 1000 that cost 600 give a gross profit of 400. All of it goes to the one
// branch passed in.
Json salesReport(const SoldDays& sold, const test::FakeHumanService::Branch& branch) {
    Json points = Json::array();
    for (const test::SalesDay& day : sold.days) points.push_back({{"period", day.day}, {"sales", day.total}});
    return {{"granularity", "DAY"},
            {"from", sold.from},
            {"to", sold.to},
            {"total_sales", moneyText(sold.sales)},
            {"gross_sales", moneyText(sold.sales)},
            {"breakdown",
             {{"tax", byBranch(branch.id, 0)},
              {"discount", byBranch(branch.id, 0)},
              {"returns", byBranch(branch.id, 0)},
              {"gross_profit", byBranch(branch.id, sold.sales - sold.cost)}}},
            {"branches", Json::array({{{"branch_id", branch.id}, {"branch_name", branch.name}}})},
            {"series", Json::array({{{"branch_id", branch.id}, {"points", points}}})},
            {"payment_methods", Json::array()},
            {"order_types", Json::array()}};
}

// Works from the same SoldDays as the sales report, so for equal periods its profit equals that
// report's gross profit. Where marginPercent gives no value, the percentage reads "0.0".
Json profitabilityReport(const SoldDays& sold) {
    const BigInteger profit = sold.sales - sold.cost;
    return {{"granularity", "DAY"},
            {"totals",
             {{"sales", moneyText(sold.sales)},
              {"cost", moneyText(sold.cost)},
              {"profit", moneyText(profit)},
              {"margin_percent", test::marginPercent(profit, sold.sales).value_or("0.0")},
              {"cost_percent", test::marginPercent(sold.cost, sold.sales).value_or("0.0")},
              {"tax", "0.0000"}}},
            {"series", Json::array()},
            {"products", Json::array()}};
}

// The reports of what the seed holds nothing of: no transfers, receipts or points yet, and no lot expiring.
void seedEmptyReports(test::FakeReportService& reports, const QDate& today) {
    const Json none = {{"total_value", "0.0000"}, {"average_cost", "0.0000"}};
    reports.setReport("stock-transfers", {{"totals", {{"approved_value", "0.0000"}, {"received_value", "0.0000"},
                                                      {"difference_value", "0.0000"}}},
                                          {"routes", Json::array()},
                                          {"lines", Json::array()}});
    reports.setReport("receiving", {{"totals", none}, {"source", "SUPPLIER"}, {"products", Json::array()}});
    const Json group = {{"lots", 0}, {"value", "0.0000"}};
    reports.setReport("expiration", {{"today", iso(today)},
                                     {"groups", {{"expired", group}, {"at_risk", group}, {"expiry_soon", group}}},
                                     {"weeks", Json::array()},
                                     {"lots", Json::array()}});
    // Each kind makes two members: "earned" gives earned as the number 0 and earned_value as the
    // text "0.0000".
    Json figures = Json::object();
    for (const char* kind : {"earned", "spent", "returned_spent", "returned_earned", "expired"}) {
        figures[kind] = 0;
        figures[std::string(kind) + "_value"] = "0.0000";
    }
    // The period runs from the first of the current month to today, so on the 17th it covers 17
    // days.
    const std::string monthStart = iso(QDate(today.year(), today.month(), 1));
    reports.setReport("loyalty", {{"rows", Json::array()},
                                  {"totals", figures},
                                  {"open_balance", {{"points", 0}, {"value", "0.0000"}, {"as_of", iso(today)}}},
                                  {"from", monthStart},
                                  {"to", iso(today)}});
}

// The Main's central products as the catalogue serves them, each with its packaging units and batches.
void serveCatalogue(test::FakeTransferService& catalogue, const test::SeededMainDatabase& installed) {
    const auto& kinds = installed.records().kinds;
    // A row that names no scope does not count as central.
    const auto central = [](const Json& row) { return row.value("catalog_scope", "") == "CENTRAL"; };
    for (const Json& row : kinds.at("catalog.central_products")) {
        test::FakeTransferService::Product product{.row = row};
        const std::string id = row.at("id");
        for (const Json& unit : kinds.at("catalog.packaging_units")) {
            if (central(unit) && unit.value("product_id", "") == id) product.units.push_back(unit);
        }
        // Taken by value because a status is added below and the installed records must stay as
        // they are.
        for (Json batch : kinds.at("catalog.manufacturing_batches")) {
            if (!central(batch) || batch.value("product_id", "") != id) continue;
            // emplace adds the status only where the batch has none; one already there is kept.
            batch.emplace("status", "ACTIVE");
            product.batches.push_back(std::move(batch));
        }
        catalogue.addProduct(std::move(product));
    }
}

// The products the Main's branch holds stock of, as the storage-place routes list them at that branch.
void serveStoredProducts(test::FakeHumanWarehouse& warehouse, const std::string& branchId,
                         const test::SeededMainDatabase& installed) {
    const auto& kinds = installed.records().kinds;
    using test::memberText;
    // Stocks name batches and batches name products, so the stocked products are found in two
    // steps through these sets.
    std::set<std::string> batches;
    for (const Json& stock : kinds.at("inventory.branch_batch_stocks")) batches.insert(memberText(stock, "manufacturing_batch_id"));
    std::set<std::string> stocked;
    for (const Json& batch : kinds.at("catalog.manufacturing_batches")) {
        if (batches.count(memberText(batch, "id")) != 0) stocked.insert(memberText(batch, "product_id"));
    }
    std::map<std::string, std::string> names;
    for (const Json& product : kinds.at("catalog.central_products")) {
        names[memberText(product, "id")] = memberText(product, "canonical_name");
    }
    // The warehouse gets the id of the pharmacy's own product row, while the stock test and the
    // fallback name go by the central product id.
    for (const Json& adopted : kinds.at("catalog.pharmacy_products")) {
        const std::string product = memberText(adopted, "product_id");
        if (stocked.count(product) == 0) continue;
        const std::string local = memberText(adopted, "local_name");
        // The local name wins, and the central name stands in when it is empty.
        warehouse.addProduct(memberText(adopted, "id"), local.empty() ? names[product] : local, branchId);
    }
}

}  // namespace

UserAccountCalls::UserAccountCalls(test::FakeCloud& cloud, const test::FakeHumanService& users,
                                   test::FakeCloud::Handler below)
    : cloud_(cloud), services_(cloud.handler()) {
    // The services' handler was saved in the initializer list, before this call replaces it. The
    // lambda holds its own copies of both handlers but only a reference to the users, which must
    // outlive it.
    cloud_.handleWith([&users, below = std::move(below), services = services_](
                          const test::RecordedRequest& request) -> std::optional<test::FakeAnswer> {
        if (test::bearerUser(users, request) != nullptr) return services(request);
        // An empty `below` must not be called, so the request is then left without an answer.
        if (below) return below(request);
        return std::nullopt;
    });
}

// Sets the saved handler whatever the cloud holds by then, so handlers layered on later have to be
// gone first. LocalBackOffice gets this from its member order, as members are destroyed in
// reverse.
UserAccountCalls::~UserAccountCalls() { cloud_.handleWith(services_); }

// Members are built in the order the header declares them. below_ has to copy the handler before
// reports_, waste_ and catalogue_ add theirs, and userCalls_ has to follow those three to cover
// them. Moving a member changes who gets its answers.
LocalBackOffice::LocalBackOffice(test::FakeCloud& cloud, test::SeededBackOffice& office, const MainStoreScope& main,
                                 const QDate& today, const test::SeededMainDatabase& installed)
    : office_(office),
      below_(cloud.handler()),
      reports_(cloud, office.humans()),
      waste_(cloud, office.humans()),
      catalogue_(cloud, office.humans()),
      userCalls_(cloud, office.humans(), below_),
      payouts_(cloud, office.humans()),
      returns_(cloud, office.humans(), main, test::FakeMainLogin::kToken, serviceNow),
      suppliers_(cloud, office.supplierBooks(), main.pharmacyId()) {
    // The catalogue answers the call centre's medicine search and the transfer request's.
    serveCatalogue(catalogue_, installed);
    serveStoredProducts(office.humans().warehouse(), main.branchId(), installed);
    // The supplier list and the lot discounts stay the back office's.
    reports_.answerReportsOnly();
    reports_.setBusinessDate({{"today", iso(today)}});
    // front() needs at least one branch. The report maker below captures a copy of it, but refers
    // to the office, which must outlive the reports.
    const test::FakeHumanService::Branch& retail = office.humans().branches().front();
    // A report of a period holds that period's days alone: this month is the month's own days.
    reports_.makeReport("sales", [&office, retail](const std::string& from, const std::string& to) {
        return salesReport(soldDays(office, from, to), retail);
    });
    reports_.makeReport("profitability", [&office](const std::string& from, const std::string& to) {
        return profitabilityReport(soldDays(office, from, to));
    });
    seedEmptyReports(reports_, today);

    // Waste lists each lot of the Main's batches as the Main holds it: its expiry and its whole base units on hand.
    for (const test::FakeHumanPricing::Lot& lot : office.lots()) {
        // Several held lots can share one stock, and each then gets its own waste lot with its own
        // quantity and expiry. A priced lot without a stock id gets none.
        for (const Json& held : installed.records().kinds.at("inventory.inventory_lots")) {
            if (!lot.stockId || held.value("branch_batch_stock_id", "") != *lot.stockId) continue;
            wasteLots_[held.value("id", "")] =
                waste_.addLot(lot.branchId, lot.productName, lot.codes.front(), lot.batch, wholeUnits(held),
                              held.value("effective_expiry_date", ""), lot.baseUnit);
        }
    }
    // The Main reads what the owner draws on its branch.
    payouts_.servesMain(main.branchId(), test::FakeMainLogin::kToken, serviceNow);
    // One list of expense categories: the books', as Settings changes them.
    payouts_.takeCategoriesFrom([&office] { return office.expenseCategories(); });
}

// Sets quantities outright instead of applying differences, so repeating the call with the same
// records changes nothing.
void LocalBackOffice::followStock(const test::SeededMainDatabase& held) {
    const auto& kinds = held.records().kinds;
    for (const Json& lot : kinds.at("inventory.inventory_lots")) {
        // Lots that were not listed at construction, such as one received since, are passed over
        // and not added.
        if (const auto listed = wasteLots_.find(lot.value("id", "")); listed != wasteLots_.end()) {
            waste_.setAvailable(listed->second, wholeUnits(lot));
        }
    }
    // Prices go by branch stock where waste goes by lot, so the quantity here is the stock row's
    // own. A priced lot whose stock is not in the records keeps its earlier figure.
    test::FakeHumanPricing& pricing = office_.humans().pricing();
    for (const test::FakeHumanPricing::Lot& priced : office_.lots()) {
        if (!priced.stockId) continue;
        for (const Json& stock : kinds.at("inventory.branch_batch_stocks")) {
            if (stock.value("id", "") == *priced.stockId) pricing.setAvailable(*priced.stockId, wholeUnits(stock));
        }
    }
}

}  // namespace tovera::local
