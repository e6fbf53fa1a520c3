#include "support/seeded_back_office.h"

#include <algorithm>
#include <initializer_list>
#include <tuple>

#include "protocol/accounting/withholding.h"
#include "protocol/core/exact_values.h"
#include "support/fake_accounting_assets.h"
#include "support/fake_accounting_banks.h"
#include "support/fake_accounting_bills.h"
#include "support/fake_accounting_companies.h"
#include "support/fake_accounting_credit.h"
#include "support/fake_accounting_expenses.h"
#include "support/fake_accounting_journal.h"
#include "support/fake_accounting_payables_reports.h"
#include "support/fake_accounting_periods.h"
#include "support/fake_accounting_reconcile.h"
#include "support/fake_accounting_reports.h"
#include "support/fake_accounting_service.h"
#include "support/fake_accounting_settings.h"
#include "support/fake_accounting_supplier_lists.h"
#include "support/fake_accounting_supplier_payments.h"
#include "support/fake_human_call_center.h"
#include "support/fake_human_inbox.h"
#include "support/fake_human_people.h"
#include "support/fake_human_pricing.h"
#include "support/fake_human_service.h"
#include "support/seeded_pharmacy.h"

namespace tovera::test {
namespace {

constexpr char kDrawer[] = "drawer-1";
constexpr char kBank[] = "bank-1";
constexpr char kCustomerMona[] = "c-1";
constexpr char kCustomerOmar[] = "c-2";

std::string iso(const QDate& day) { return day.toString(Qt::ISODate).toStdString(); }

Json money(const std::string& amount, const char* basis) { return {{"amount", amount}, {"basis", basis}}; }

Json drawerAccount() {
    return {{"id", kDrawer}, {"kind", "DRAWER"}, {"name", "Main drawer"}, {"nameAr", "الدرج الرئيسي"}, {"balance", "3500.0000"}};
}

}  // namespace

std::vector<SalesDay> pharmacySalesDays(const QDate& from, const QDate& today) {
    const std::vector<ShelfProduct>& shelf = pharmacyShelf();
    std::vector<SalesDay> days;
    int index = 0;
    for (QDate day = from; day < today; day = day.addDays(1), ++index) {
        // A handful of boxes a day, a different few products each day.
        BigInteger total = 0;
        int boxes = 0;
        const int orders = 3 + index % 4;
        for (int sold = 0; sold < orders; ++sold) {
            const ShelfProduct& product = shelf[static_cast<std::size_t>(index * 5 + sold * 3) % shelf.size()];
            const int count = 1 + (index + sold) % 3;
            total += amountUnits(product.boxPrice) * count;
            boxes += count;
        }
        days.push_back({iso(day), moneyText(total), orders, boxes});
    }
    return days;
}

// The accounting families the seed serves, asked in this order: a family
// answers only its own paths, and where two answer one path the first wins.
class SeededBooksFamilies {
public:
    SeededBooksFamilies(FakeCloud& cloud, FakeHumanService& humans, FakeAccountingService& accounting,
                        FakeSupplierBooks& suppliers)
        : settings(accounting),
          expenses(cloud, humans, accounting),
          supplierLists(cloud, humans, suppliers, banks),
          bills(suppliers, accounting, assets),
          supplierPayments(suppliers, accounting),
          payablesReports(suppliers) {
        for (FakeAccountingFamily* family : std::initializer_list<FakeAccountingFamily*>{
                 &reports, &periods, &journal, &settings, &banks, &reconcile, &expenses, &assets, &credit, &companies,
                 &supplierLists, &bills, &supplierPayments, &payablesReports}) {
            accounting.addFamily(*family);
        }
    }

    FakeAccountingReports reports;
    FakeAccountingPeriods periods;
    FakeAccountingJournal journal;
    FakeAccountingSettings settings;
    FakeAccountingBanks banks;
    FakeAccountingReconcile reconcile{banks};
    FakeAccountingExpenses expenses;
    FakeAccountingAssets assets;
    FakeAccountingCredit credit;
    FakeAccountingCompanies companies;
    FakeAccountingSupplierLists supplierLists;
    FakeAccountingBills bills;
    FakeAccountingSupplierPayments supplierPayments;
    FakeAccountingPayablesReports payablesReports;
};

SeededBackOffice::SeededBackOffice(FakeCloud& cloud, const QDate& today)
    : today_(today),
      start_(today.addMonths(-1)),
      sales_(pharmacySalesDays(start_, today)),
      humans_(std::make_unique<FakeHumanService>(cloud)),
      accounting_(std::make_unique<FakeAccountingService>(cloud, *humans_)),
      families_(std::make_unique<SeededBooksFamilies>(cloud, *humans_, *accounting_, suppliers_)) {
    const std::string retail = humans_->branches().front().id;
    humans_->addBranch(kWarehouse, "WAREHOUSE");
    humans_->addStaff(kStaffName, kStaffPassword,
                      {"overview", "customers", "credit_insurance", "call_center", "inbox", "change_lot_prices", "reports"},
                      {retail});
    seedAccounts();
    seedOverview();
    seedPeople(retail);
    seedSuppliers();
}

SeededBackOffice::~SeededBackOffice() = default;

void SeededBackOffice::seedAccounts() {
    SeededBooksFamilies& books = *families_;
    const std::string start = iso(start_);
    const std::string today = iso(today_);
    const Json settings = {{"mode", "SIMPLE"}, {"accountingStartDate", start}, {"approvalLimit", "1000.0000"}};
    accounting_->setSettings(settings);
    books.settings.setSettings(settings);
    books.reports.seed();
    books.periods.setToday(today);
    books.periods.setPeriods({{{"month", iso(QDate(start_.year(), start_.month(), 1))}, {"status", "OPEN"}},
                              {{"month", iso(QDate(today_.year(), today_.month(), 1))}, {"status", "OPEN"}}});

    BigInteger monthSales = 0;
    int number = 0;
    for (const SalesDay& sales : sales_) {
        ++number;
        books.journal.addEntry({{"id", "sales-" + std::to_string(number)},
                                {"number", "JE-S" + std::to_string(number)},
                                {"entryDate", sales.day},
                                {"sourceType", "SALES_DAY"},
                                {"status", "POSTED"},
                                {"narration", "Sales of " + sales.day},
                                {"totalDebit", sales.total},
                                {"lines", Json::array()}});
        monthSales += amountUnits(sales.total);
    }

    // The bank's first statement: the card money of two sales days and the bank's charge.
    const std::string first = sales_.front().day;
    const std::string second = sales_.at(1).day;
    const std::string statementEnd = iso(start_.addDays(14));
    books.banks.setAccounts({drawerAccount(), reconcileSample::bankAccount()});
    books.banks.addStatement({{"id", "s1"},
                              {"moneyAccount", {{"id", kBank}, {"name", "Cairo Bank"}, {"nameAr", "بنك القاهرة"}}},
                              {"startsOn", start},
                              {"endsOn", statementEnd},
                              {"openingBalance", "20000.00"},
                              {"closingBalance", "20885.00"},
                              {"status", "IN_PROGRESS"}},
                             {reconcileSample::bankLine("l1", first.c_str(), "Card settlement", "600.00"),
                              reconcileSample::bankLine("l2", second.c_str(), "Card settlement", "300.00"),
                              reconcileSample::bankLine("l3", statementEnd.c_str(), "Account charge", "-15.00")});
    books.reconcile.setToday(today);
    books.reconcile.setBookLines("s1", {reconcileSample::book("j1", "600.00", first.c_str(), "Card sales"),
                                        reconcileSample::book("j2", "300.00", second.c_str(), "Card sales")});

    const std::string retail = humans_->branches().front().id;
    books.expenses.setApprovalLimit("1000.0000");
    books.expenses.setCategories({{{"id", "cat-rent"}, {"name", "Rent"}, {"nameAr", "الإيجار"}, {"accountCode", "5110"}}});
    books.expenses.setMoneyAccounts({reconcileSample::bankAccount()});
    books.expenses.addExpense({{"status", "WAITING_APPROVAL"},
                               {"date", iso(today_.addDays(-2))},
                               {"branchId", retail},
                               {"category", {{"id", "cat-rent"}, {"name", "Rent"}, {"nameAr", "الإيجار"}, {"accountCode", "5110"}}},
                               {"amountNet", "4500.0000"},
                               {"total", "4500.0000"},
                               {"paidFrom", "MONEY_ACCOUNT"},
                               {"moneyAccount", {{"id", kBank}, {"name", "Cairo Bank"}}},
                               {"note", "Shop rent"},
                               {"statusBasis", {{"approval", {{"approvalLimit", "1000.0000"}}}}}});
    const Json attention = {{"id", "att-1"},         {"sourceId", "s-att-1"},      {"sourceType", "ORDER"},
                            {"entryDate", second}, {"reason", "UNBALANCED"}, {"detail", Json::object()}};
    accounting_->setAttention({attention});

    books.assets.setToday(today);
    books.assets.setMoneyAccounts({reconcileSample::bankAccount()});
    books.assets.setTypes({{{"id", "type-fridge"}, {"name", "Fridges"}, {"method", "STRAIGHT_LINE"}, {"setBy", "LIFE"},
                            {"lifeMonths", 60}, {"charges", "MONTHS"},
                            {"assetAccount", {{"id", "acc-1210"}, {"code", "1210"}, {"name", "Equipment"}}}}});
    books.assets.addAsset({{"name", "Medicine fridge"}, {"branchId", retail}, {"origin", "PAID"}, {"purchaseDate", start},
                           {"cost", "24000.00"}, {"moneyAccountId", kBank}, {"depreciationStart", start},
                           {"method", "STRAIGHT_LINE"}, {"setBy", "LIFE"}, {"lifeMonths", 60}, {"charges", "MONTHS"},
                           {"assetAccountId", "acc-1210"}, {"expenseAccountId", "acc-7101"}, {"accumulatedAccountId", "acc-1290"}});

    books.credit.setToday(today);
    books.credit.addCustomer(kCustomerMona, "Mona Adel", "01000000001", "2000.0000", "850.0000");
    books.credit.addCustomer(kCustomerOmar, "Omar Fathy", "01000000002", "1000.0000", "1240.0000", 40);
    books.companies.setToday(today);
    books.companies.addCompany({{"id", "ic-1"}, {"nameEn", "Nile Care"}, {"nameAr", "نايل كير"}, {"claimDay", 5},
                                {"paymentDays", 45}, {"discountPercent", "10.00"}, {"withholdingPercent", "1"},
                                {"approvalRequired", false}, {"chargesMarketPrice", false}, {"status", "ACTIVE"}, {"rowVersion", 1}});
    books.companies.addClaim({{"id", "cl-1"}, {"number", "CL-" + start.substr(0, 7)}, {"month", iso(QDate(start_.year(), start_.month(), 1))},
                              {"companyId", "ic-1"}, {"status", "SENT"}, {"statusBasis", "sent on " + second},
                              {"totals", {{"claimed", "760"}}}, {"settled", {{"open", "760"}}},
                              {"basis", {{"open", "claimed − paid"}}},
                              {"lines", Json::array({{{"id", "cl-1-1"}, {"kind", "SALE"}, {"orderNumber", "ORD-1"},
                                                      {"memberName", "Hany Samir"}, {"businessDay", first},
                                                      {"claimed", "760"}, {"rejected", "0"}, {"returned", false}}})}});

    Json home = {
        {"month", iso(QDate(today_.year(), today_.month(), 1))},
        {"today", today},
        {"branchId", nullptr},
        {"profit",
         {{"from", start},
          {"to", today},
          {"sales", money(moneyText(monthSales), "Sales days posted from the Main")},
          {"grossProfit", money(moneyText(monthSales * 3 / 10), "Sales less cost of sales")},
          {"grossMarginPct", {{"amount", "30.0"}}},
          // The month's one expense still waits for approval, so nothing is spent yet.
          {"netProfit", money(moneyText(monthSales * 3 / 10), "Gross profit less posted expenses")}}},
        {"money",
         {{"asOf", today},
          {"accounts",
           {{{"id", kDrawer}, {"kind", "DRAWER"}, {"name", "Main drawer"}, {"balance", "3500.0000"}, {"basis", "Book balance"}},
            {{"id", kBank}, {"kind", "BANK"}, {"name", "Cairo Bank"}, {"balance", "20885.0000"}, {"basis", "Book balance"},
             {"reconciledTo", start}, {"reconciledBasis", "Statement in progress"}}}},
          {"inTransit", money("0.0000", "Card sales waiting for the bank")},
          {"total", money("24385.0000", "Balances above")}}},
        {"weOweSuppliers", money("5130.0000", "Confirmed bills less paid")},
        {"customersAndCompaniesOwe",
         {{"amount", "2850.0000"},
          {"basis", "Aged receivables on " + today},
          {"parts",
           {{"customers", {{"amount", "2090.0000"}, {"count", 2}, {"names", {"Mona Adel", "Omar Fathy"}}}},
            {"companies", {{"amount", "760.0000"}, {"count", 1}}},
            {"olderThan60", {{"amount", "0.0000"}, {"count", 0}}}}}}},
        {"comingUp",
         {{"billsDue", {{"from", today}, {"to", iso(today_.addDays(14))}, {"total", "5130.0000"}, {"count", 1}, {"basis", "Due bills"}}},
          {"vatReturn",
           {{"month", iso(QDate(start_.year(), start_.month(), 1))},
            {"netDue", "0.0000"},
            {"due", {{"ruleDate", iso(today_.addDays(10))}, {"dueOn", iso(today_.addDays(10))}, {"moved", Json::array()}, {"basis", "Due date"}}},
            {"basis", "Not VAT-registered"}}},
          {"withholding", {{"from", start}, {"to", today}, {"withheld", nullptr}, {"basis", "Shown for the whole pharmacy only"}}}}},
        {"attention", {{"month", iso(QDate(today_.year(), today_.month(), 1))}, {"blockingItems", 1}, {"statementsInProgress", 1}, {"blockingLock", 1}}}};
    accounting_->setHome(std::move(home));
}

// The user account's overview: the last week of the same sales days.
void SeededBackOffice::seedOverview() {
    const auto week = sales_.end() - std::min<std::ptrdiff_t>(7, std::ssize(sales_));
    BigInteger gross = 0;
    int orders = 0;
    int boxes = 0;
    Json byDay = Json::array();
    for (auto day = week; day != sales_.end(); ++day) {
        gross += amountUnits(day->total);
        orders += day->orders;
        boxes += day->boxes;
        byDay.push_back({{"business_date", day->day}, {"orders_count", day->orders}, {"gross_sales", day->total},
                         {"returns_total", "0.0000"}});
    }
    const ShelfProduct& recent = pharmacyShelf().front();
    humans_->setOverview({{"branch_id", nullptr},
                          {"from_date", week->day},
                          {"to_date", sales_.back().day},
                          {"sales",
                           {{"orders_count", orders},
                            {"gross_sales", moneyText(gross)},
                            {"returns_count", 0},
                            {"returns_total", "0.0000"},
                            {"net_sales", moneyText(gross)}}},
                          {"sales_by_day", byDay},
                          {"inventory", Json::array({{{"movement_type", "SALE_OUT"}, {"transactions", orders},
                                                      {"base_quantity", std::to_string(boxes) + ".000000"}}})},
                          {"recent", Json::array({{{"movement_type", "SALE_OUT"},
                                                   {"occurred_at", sales_.back().day + "T10:15:00Z"},
                                                   {"product_name", recent.name},
                                                   {"products", 1},
                                                   {"base_quantity", "1.000000"}}})}});
}

void SeededBackOffice::seedPeople(const std::string& branchId) {
    FakeHumanPeople& people = humans_->people();
    for (const auto& [name, phone, balance] : {std::tuple{"Mona Adel", "01000000001", "850.0000"},
                                              std::tuple{"Omar Fathy", "01000000002", "1240.0000"}}) {
        people.setBalance(people.addCustomer({{"name", name}, {"phone_normalized", phone}}), balance);
    }
    FakeHumanCallCenter& callCenter = humans_->callCenter();
    callCenter.addInsuranceCompany({{"id", "1c000000-0000-4000-8000-000000000001"},
                                    {"name_en", "Nile Care"},
                                    {"name_ar", "نايل كير"},
                                    {"discount_percent", "10"},
                                    {"approval_required", false},
                                    {"charges_market_price", false},
                                    {"status", "ACTIVE"}});
    humans_->addDeliveryFee("Near", "15.00", "0", "5");
    const std::vector<ShelfProduct>& shelf = pharmacyShelf();
    for (std::size_t at = 0; at < 6 && at < shelf.size(); ++at) {
        const ShelfProduct& product = shelf[at];
        humans_->pricing().addLot({.branchId = branchId,
                                   .productName = product.name,
                                   .batch = std::to_string(3001 + at),
                                   .expiry = iso(today_.addMonths(product.nearExpiry ? 0 : 12).addDays(20)),
                                   .price = product.boxPrice,
                                   .codes = {product.barcode}});
    }
    FakeHumanInbox& inbox = humans_->inbox();
    inbox.add({{"title", "Accounting month open"}, {"body", "Lock last month once its statements are done."}});
    inbox.add({{"title", "Near expiry"}, {"body", "One lot expires within the month."}, {"severity", "WARNING"}});
}

void SeededBackOffice::seedSuppliers() {
    suppliers_.today = iso(today_);
    suppliers_.addSupplier({.id = "sup-1", .name = "Nile Pharma", .paymentDays = 30});
    suppliers_.addSupplier({.id = "sup-2", .name = "Delta Medical", .paymentDays = 15});
    Json& paid = suppliers_.addBill({.supplierId = "sup-1", .billDate = iso(start_.addDays(3)), .net = "3200.0000",
                                     .invoiceNumber = "NP-1001"});
    paid["status"] = "PAID";
    paid["paid"] = paid["total"];
    paid["outstanding"] = "0.0000";
    suppliers_.addBill({.supplierId = "sup-2", .billDate = iso(today_.addDays(-5)), .net = "4500.0000", .vat = "630.0000",
                        .invoiceNumber = "DM-2040"});
}

}  // namespace tovera::test
