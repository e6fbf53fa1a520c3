#include "support/seeded_back_office.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <map>
#include <utility>

#include "protocol/accounting/withholding.h"
#include "protocol/core/exact_values.h"
#include "support/fake_accounting_assets.h"
#include "support/fake_accounting_banks.h"
#include "support/fake_accounting_bills.h"
#include "support/fake_accounting_companies.h"
#include "support/fake_accounting_credit.h"
#include "support/fake_accounting_expenses.h"
#include "support/fake_accounting_journal.h"
#include "support/fake_accounting_ledger.h"
#include "support/fake_accounting_payables_reports.h"
#include "support/fake_accounting_periods.h"
#include "support/fake_accounting_reconcile.h"
#include "support/fake_accounting_reports.h"
#include "support/fake_accounting_service.h"
#include "support/fake_accounting_settings.h"
#include "support/fake_accounting_supplier_lists.h"
#include "support/fake_accounting_supplier_payments.h"
#include "support/fake_human_call_center.h"
#include "support/fake_pos_payment_methods.h"
#include "support/payment_method_rules.h"
#include "support/fake_human_inbox.h"
#include "support/fake_human_people.h"
#include "support/fake_human_pricing.h"
#include "support/fake_human_service.h"
#include "support/seeded_book_reports.h"
#include "support/seeded_books.h"
#include "support/seeded_pharmacy.h"

namespace tovera::test {
namespace {

constexpr char kDrawer[] = "drawer-1";
const std::string kOnAccountMethod = countedId(3, 3);
const std::string kInsuranceMethod = countedId(3, 4);
constexpr char kBank[] = "bank-1";
// Customers on account: what each owes, open since some days before the books started.
struct OnAccount {
    const char* id;
    const char* name;
    const char* phone;
    const char* limit;
    const char* balance;
    int daysBeforeStart;
};
constexpr OnAccount kOnAccount[] = {
    {SeededBackOffice::kFirstCustomer, "Mona Adel", "01000000001", "2000.0000", "850.0000", 5},
    {SeededBackOffice::kSecondCustomer, "Omar Fathy", "01000000002", "1000.0000", "1240.0000", 10}};
// The insurance company's claim of the books' first month, sent and not paid yet.
constexpr char kCompanyId[] = "ic-1";
constexpr char kCompanyName[] = "Nile Care";
constexpr char kClaimed[] = "760.0000";
constexpr char kStockAccount[] = "acc-1200";
constexpr char kFridgeCost[] = "24000.0000";
// What the pharmacy brought into the books besides its fixed assets.
constexpr char kOpeningDrawer[] = "3500.0000";
constexpr char kOpeningBank[] = "20000.0000";
// The seeded shelf sells at a 30% gross margin.
constexpr int kCostTenths = 7;
// The bank's monthly charge on its first statement, and the account an expense for rent posts to.
constexpr char kBankCharge[] = "15.0000";
constexpr char kRentAccount[] = "6110";

std::string iso(const QDate& day) { return day.toString(Qt::ISODate).toStdString(); }

// What a sales day's card payers paid, settled into the bank: half its sales, in whole piasters.
BigInteger cardPart(const SalesDay& day) { return roundUnits(amountUnits(day.total) / 2, 4, 2, Rounding::halfUp) * 100; }

// The cost of what was sold, in whole piasters, so every line the books show adds up to its total.
BigInteger costOf(const BigInteger& revenue) { return roundUnits(revenue * kCostTenths / 10, 4, 2, Rounding::halfUp) * 100; }

// The seed's own medicine as the Main holds it, in its two batches: each one's number, expiry, price and whole base
// units on hand.
std::vector<FakeHumanPricing::Lot> seedProductLots(const std::string& branchId) {
    const SeededMainDatabase pharmacy = seededPharmacy();
    const auto& kinds = pharmacy.records().kinds;
    const auto text = [](const Json& row, const char* key) { return row.value(key, std::string()); };
    std::vector<FakeHumanPricing::Lot> lots;
    for (const std::string& stockId : {kCentralStock, kLaterStock}) {
        const auto stock = std::ranges::find_if(kinds.at("inventory.branch_batch_stocks"),
                                                [&](const Json& row) { return text(row, "id") == stockId; });
        const auto batch = std::ranges::find_if(kinds.at("catalog.manufacturing_batches"), [&](const Json& row) {
            return text(row, "id") == text(*stock, "manufacturing_batch_id");
        });
        // The stock's first expiry, as its soonest lot has it.
        std::string expiry;
        for (const Json& lot : kinds.at("inventory.inventory_lots")) {
            const std::string date = text(lot, "effective_expiry_date");
            if (text(lot, "branch_batch_stock_id") == stockId && (expiry.empty() || date < expiry)) expiry = date;
        }
        const std::string onHand = text(*stock, "physical_on_hand_projection");
        lots.push_back({.branchId = branchId,
                        .productName = "Calmol",
                        .batch = text(*batch, "batch_number"),
                        .expiry = expiry,
                        .price = text(*stock, "box_selling_price"),
                        // The branch sells the first batch off, as its Main does.
                        .percent = stockId == kCentralStock ? std::optional<std::string>(kPharmacyDiscountPercent) : std::nullopt,
                        .codes = {kGtin},
                        .available = onHand.substr(0, onHand.find('.')),
                        .baseUnit = "TABLET",
                        .stockId = stockId});
    }
    return lots;
}

Json drawerAccount() {
    return {{"id", kDrawer}, {"kind", "DRAWER"}, {"name", "Main drawer"}, {"nameAr", "الدرج الرئيسي"}};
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
        std::vector<SoldLine> lines;
        for (int sold = 0; sold < orders; ++sold) {
            const ShelfProduct& product = shelf[static_cast<std::size_t>(index * 5 + sold * 3) % shelf.size()];
            const int count = 1 + (index + sold) % 3;
            const BigInteger amount = amountUnits(product.boxPrice) * count;
            lines.push_back({product.name, count, moneyText(amount)});
            total += amount;
            boxes += count;
        }
        days.push_back({iso(day), moneyText(total), orders, boxes, std::move(lines)});
    }
    return days;
}

// The accounting families the seed serves, asked in this order: a family
// answers only its own paths, and where two answer one path the first wins.
class SeededBooksFamilies {
public:
    SeededBooksFamilies(FakeCloud& cloud, FakeHumanService& humans, FakeAccountingService& accounting,
                        FakeSupplierBooks& suppliers, const QDate& today, const QDate& start)
        : posted(iso(today), iso(start), humans.branches().front().id, humans.branches().front().name),
          bookReports(posted, settings, companies, suppliers),
          settings(accounting),
          expenses(cloud, humans, accounting),
          supplierLists(cloud, humans, suppliers, banks),
          bills(suppliers, accounting, assets),
          supplierPayments(suppliers, accounting),
          payablesReports(suppliers),
          paymentMethods(cloud, humans) {
        // A pay-later expense is owed to a supplier of the books.
        expenses.takeSuppliersFrom([&suppliers](const std::string& id) { return std::as_const(suppliers).supplier(id); });
        for (FakeAccountingFamily* family : std::initializer_list<FakeAccountingFamily*>{
                 &bookReports, &posted, &reports, &periods, &journal, &ledger, &settings, &banks, &reconcile, &expenses, &assets, &credit, &companies,
                 &supplierLists, &bills, &supplierPayments, &payablesReports}) {
            accounting.addFamily(*family);
        }
        // What the service posts is made by whoever is signed in to ask for it.
        posted.takeMakersFrom([&accounting, &humans]() -> std::optional<SeededBooks::Maker> {
            const RecordedRequest* request = accounting.answering();
            const FakeHumanService::Account* user = request != nullptr ? humans.caller(*request) : nullptr;
            if (user == nullptr) return std::nullopt;
            return SeededBooks::Maker{user->id, user->displayName};
        });
    }

    // The home, the statements and every other report come from the seeded entries; the tax and
    // operational reports answer first, for the home's VAT card.
    SeededBooks posted;
    SeededBookReports bookReports;
    // No samples: only the exports, which the seed has none of.
    FakeAccountingReports reports;
    FakeAccountingPeriods periods;
    FakeAccountingJournal journal;
    FakeAccountingLedger ledger;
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
    // Last: its handler answers before the service's, and is given back first.
    FakePosPaymentMethods paymentMethods;
};

SeededBackOffice::SeededBackOffice(FakeCloud& cloud, const QDate& today)
    : today_(today),
      start_(today.addMonths(-1)),
      sales_(pharmacySalesDays(start_, today)),
      // The user accounts' pharmacy and retail branch are the seeded Main's.
      humans_(std::make_unique<FakeHumanService>(cloud, SeededMainDatabase::scope().pharmacyId(),
                                                 SeededMainDatabase::scope().branchId())),
      accounting_(std::make_unique<FakeAccountingService>(cloud, *humans_)),
      families_(std::make_unique<SeededBooksFamilies>(cloud, *humans_, *accounting_, suppliers_, today, start_)) {
    const std::string retail = humans_->branches().front().id;
    humans_->addBranch(kWarehouse, "WAREHOUSE");
    humans_->addStaff(kStaffName, kStaffPassword,
                      {"overview", "customers", "credit_insurance", "call_center", "inbox", "change_lot_prices", "reports"},
                      {retail});
    seedAccounts();
    seedOverview();
    seedPeople(retail);
    seedSuppliers();
    postBooks();
}

SeededBackOffice::~SeededBackOffice() = default;

SeededBooks& SeededBackOffice::books() { return families_->posted; }
const SeededBooks& SeededBackOffice::books() const { return families_->posted; }

FakeAccountingCredit& SeededBackOffice::credit() { return families_->credit; }

const FakeAccountingCredit& SeededBackOffice::credit() const { return families_->credit; }

const std::vector<Json>& SeededBackOffice::paymentMethods() const { return families_->paymentMethods.methods(); }

const Json& SeededBackOffice::waitingExpense() const { return families_->expenses.expenses().front(); }

const std::vector<Json>& SeededBackOffice::expenseCategories() const { return families_->settings.categories(); }

void SeededBackOffice::seedAccounts() {
    SeededBooksFamilies& books = *families_;
    const std::string start = iso(start_);
    const std::string today = iso(today_);
    const Json settings = {{"mode", "SIMPLE"}, {"accountingStartDate", start}, {"approvalLimit", "1000.0000"}};
    accounting_->setSettings(settings);
    books.settings.setSettings(settings);
    books.periods.setToday(today);
    // Only the owner may lock and close.
    books.periods.setUserName(owner().name);
    books.periods.closeBooksWith([&posted = books.posted](const std::string& lastDay) { posted.closeYear(lastDay); });
    books.periods.readDepreciationWith([&posted = books.posted](const std::string& month) { return posted.depreciationOf(month); });
    books.periods.setPeriods({{{"month", iso(QDate(start_.year(), start_.month(), 1))}, {"status", "OPEN"}},
                              {{"month", iso(QDate(today_.year(), today_.month(), 1))}, {"status", "OPEN"}}});

    // The bank's first statement: the card money of two sales days and the bank's charge.
    const std::string first = sales_.front().day;
    const std::string second = sales_.at(1).day;
    const std::string statementEnd = iso(start_.addDays(14));
    const std::string firstCard = moneyText(cardPart(sales_.front()));
    const std::string secondCard = moneyText(cardPart(sales_.at(1)));
    const std::string closing = moneyText(amountUnits(kOpeningBank) + cardPart(sales_.front()) + cardPart(sales_.at(1)) -
                                          amountUnits(kBankCharge));
    books.banks.addStatement({{"id", "s1"},
                              {"moneyAccount", {{"id", kBank}, {"name", "Cairo Bank"}, {"nameAr", "بنك القاهرة"}}},
                              {"startsOn", start},
                              {"endsOn", statementEnd},
                              {"openingBalance", kOpeningBank},
                              {"closingBalance", closing},
                              {"status", "IN_PROGRESS"}},
                             {reconcileSample::bankLine("l1", first.c_str(), "Card settlement", firstCard.c_str()),
                              reconcileSample::bankLine("l2", second.c_str(), "Card settlement", secondCard.c_str()),
                              reconcileSample::bankLine("l3", statementEnd.c_str(), "Account charge: monthly maintenance and card terminal rental",
                                                        moneyText(-amountUnits(kBankCharge)).c_str())});
    books.reconcile.setToday(today);
    books.reconcile.setBookLines("s1", {reconcileSample::book("j1", firstCard.c_str(), first.c_str(), "Card sales"),
                                        reconcileSample::book("j2", secondCard.c_str(), second.c_str(), "Card sales")});

    const std::string retail = humans_->branches().front().id;
    books.expenses.setApprovalLimit("1000.0000");
    const Json rent = {{"id", "cat-rent"}, {"name", "Rent"}, {"nameAr", "الإيجار"}, {"accountCode", kRentAccount}};
    books.expenses.setCategories({rent});
    books.settings.setCategories({rent});
    books.expenses.setMoneyAccounts({reconcileSample::bankAccount()});
    books.expenses.addExpense({{"status", "WAITING_APPROVAL"},
                               // Dated today, so approving it shows in the month the home opens on.
                               {"date", iso(today_)},
                               {"branchId", retail},
                               {"category", {{"id", "cat-rent"}, {"name", "Rent"}, {"nameAr", "الإيجار"}, {"accountCode", kRentAccount}}},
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
    books.assets.addAsset({{"name", "Medicine fridge"}, {"branchId", retail}, {"origin", "OPENING"}, {"purchaseDate", start},
                           {"cost", kFridgeCost}, {"depreciationStart", start},
                           {"method", "STRAIGHT_LINE"}, {"setBy", "LIFE"}, {"lifeMonths", 60}, {"charges", "MONTHS"},
                           {"assetAccountId", "acc-1210"}, {"expenseAccountId", "acc-7101"}, {"accumulatedAccountId", "acc-1290"}});

    books.credit.setToday(today);
    books.credit.ageByOldestSale();
    // A customer pays into a drawer or bank of the books.
    books.credit.setMoneyPlaces(
        {{"accounting", true},
         {"moneyAccounts", {{{"id", kDrawer}, {"kind", "DRAWER"}, {"label", "Main drawer"}, {"labelAr", "الدرج الرئيسي"}, {"branchId", retail}},
                            {{"id", kBank}, {"kind", "BANK"}, {"label", "Cairo Bank"}, {"labelAr", "بنك القاهرة"}, {"branchId", nullptr}}}},
         {"basis", "Accounting is set up: a drawer or bank of the books"}});
    // The Main's methods, which paid the seeded sales days, card money arriving in the bank; and the two built in,
    // buying on account and the insurance company's share.
    books.paymentMethods.setMethods(
        {paymentMethodRow(kCash, {{"name", "Cash"}, {"gives_change", true}, {"used", true}}),
         paymentMethodRow(kCard, {{"name", "Card"}, {"used", true}, {"arrives_in", "BANK"}, {"arrives_in_money_account_id", kBank},
                                  {"arrives_in_money_account_name", "Cairo Bank"}, {"clears", "BANK_STATEMENT"},
                                  {"fee_percent", "0"}, {"arrives_after_bank_days", 1}}),
         paymentMethodRow(kOnAccountMethod, {{"name", "On account"}, {"system_key", "ON_ACCOUNT"}}),
         paymentMethodRow(kInsuranceMethod, {{"name", "Insurance"}, {"system_key", "INSURANCE"}})});
    books.paymentMethods.setBanks(Json::array({{{"id", kBank}, {"name", "Cairo Bank"}}}));
    for (const OnAccount& customer : kOnAccount) {
        books.credit.addCustomer(customer.id, customer.name, customer.phone, customer.limit, customer.balance,
                                 static_cast<int>(start_.addDays(-customer.daysBeforeStart).daysTo(today_)));
    }
    // What the company owes is what is open on its claims, as the books hold it.
    books.credit.readCompaniesFrom([&companies = books.companies] { return companies.listed(); });
    // A company's payment is one of Credit's payments received, beside the customers'.
    books.companies.listPaymentsWith([&credit = books.credit](const Json& body, const Json& booked) {
        credit.listCompanyPayment(body, booked);
    });
    books.companies.setToday(today);
    books.companies.addCompany({{"id", kCompanyId}, {"nameEn", kCompanyName}, {"nameAr", "نايل كير"}, {"claimDay", 5},
                                {"paymentDays", 45}, {"discountPercent", "10.00"}, {"withholdingPercent", "1"},
                                {"approvalRequired", false}, {"chargesMarketPrice", false}, {"status", "ACTIVE"}, {"rowVersion", 1}});
    books.companies.addClaim({{"id", "cl-1"}, {"number", "CL-" + start.substr(0, 7)}, {"month", iso(QDate(start_.year(), start_.month(), 1))},
                              {"companyId", kCompanyId}, {"status", "SENT"}, {"sentOn", second}, {"statusBasis", "sent on " + QDate::fromString(QString::fromStdString(second), Qt::ISODate).toString(u"d MMM yyyy").toStdString()},
                              {"totals", {{"claimed", kClaimed}}}, {"settled", {{"open", kClaimed}}},
                              {"basis", {{"open", "claimed − paid"}}},
                              {"lines", Json::array({{{"id", "cl-1-1"}, {"kind", "SALE"}, {"orderNumber", "ORD-1"},
                                                      {"memberName", "Hany Samir"}, {"businessDay", first},
                                                      {"claimed", kClaimed}, {"rejected", "0"}, {"returned", false}}})}});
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
    // The customers on account are the same customers on the customers page, with the same limit.
    for (const OnAccount& customer : kOnAccount) {
        people.addCustomer({{"id", customer.id}, {"name", customer.name}, {"phone_normalized", customer.phone},
                            {"on_account", true}, {"credit_limit", customer.limit}});
    }
    // What a customer owes is what Credit and insurance holds, read at each ask.
    people.readBalancesFrom([&credit = families_->credit](const std::string& customerId) { return credit.balanceOf(customerId); });
    // A customer saved on the customers page as buying on account is an account in Credit and insurance, with its limit.
    people.keepAccountsWith([&credit = families_->credit](const Json& row) { credit.keepAccount(row); });
    FakeHumanCallCenter& callCenter = humans_->callCenter();
    callCenter.addInsuranceCompany({{"id", "1c000000-0000-4000-8000-000000000001"},
                                    {"name_en", kCompanyName},
                                    {"name_ar", "نايل كير"},
                                    {"discount_percent", "10"},
                                    {"approval_required", false},
                                    {"charges_market_price", false},
                                    {"status", "ACTIVE"}});
    humans_->addDeliveryFee("Near", "15.00", "0", "5");
    const std::vector<ShelfProduct>& shelf = pharmacyShelf();
    // The lots are the Main's: the same batch, soonest expiry and quantity on hand. They cost what the shelf's sales
    // cost the books.
    std::vector<SeededBookReports::StockLot> stock;
    for (std::size_t at = 0; at < 6 && at < shelf.size(); ++at) {
        const ShelfProduct& product = shelf[at];
        int onHand = 0;
        for (const ShelfLot& lot : product.lots) onHand += lot.baseQuantity;
        lots_.push_back({.branchId = branchId,
                         .productName = product.name,
                         .batch = product.batch,
                         .expiry = product.lots.front().expiry,
                         .price = product.boxPrice,
                         .codes = {product.barcode},
                         .available = std::to_string(onHand),
                         .baseUnit = product.baseUnit,
                         .stockId = product.stockId});
        humans_->pricing().addLot(lots_.back());
        stock.push_back({branchId, onHand / product.perBox, costOf(amountUnits(product.boxPrice))});
    }
    for (FakeHumanPricing::Lot& lot : seedProductLots(branchId)) {
        lots_.push_back(std::move(lot));
        humans_->pricing().addLot(lots_.back());
    }
    families_->bookReports.setStock(std::move(stock));
    FakeHumanInbox& inbox = humans_->inbox();
    // Sent on the pharmacy's days: the month's opening on its first morning, the expiry notice this morning, in
    // the Main's words for the same lot.
    const auto morningOf = [](const QDate& day) { return day.toString(Qt::ISODate).toStdString() + "T07:30:00Z"; };
    inbox.add({{"title", "Accounting month open"},
               {"body", "Lock last month once its statements are done."},
               {"created_at", morningOf(QDate(today_.year(), today_.month(), 1))}});
    inbox.add({{"title", "Near expiry"},
               {"body", "1 lot expires within 2 months."},
               {"severity", "WARNING"},
               {"created_at", morningOf(today_)}});
}

void SeededBackOffice::seedSuppliers() {
    suppliers_.today = iso(today_);
    suppliers_.addSupplier({.id = kNilePharma, .name = "Nile Pharma", .paymentDays = 30});
    suppliers_.addSupplier({.id = kDeltaMedical, .name = "Delta Medical", .paymentDays = 15});
    Json& paid = suppliers_.addBill({.supplierId = kNilePharma, .billDate = iso(start_.addDays(3)), .net = "3200.0000",
                                     .accountId = kStockAccount, .invoiceNumber = "NP-1001"});
    paid["status"] = "PAID";
    paid["paid"] = paid["total"];
    paid["outstanding"] = "0.0000";
    // Not VAT-registered: its suppliers' bills carry no VAT it could deduct.
    suppliers_.addBill({.supplierId = kDeltaMedical, .billDate = iso(today_.addDays(-5)), .net = "5130.0000",
                        .accountId = kStockAccount, .invoiceNumber = "DM-2040"});
}

// The journal the home and the reports read: the opening balances, every
// sales day, the supplier bills and what was paid of them, and the fixed
// assets' charges, each worked out from the rows seeded above.
void SeededBackOffice::postBooks() {
    SeededBooks& books = families_->posted;
    Json drawer = drawerAccount();
    Json bank = reconcileSample::bankAccount();
    books.addMoneyAccount("1110", {{"id", kDrawer}, {"kind", "DRAWER"}, {"name", drawer["name"]}, {"nameAr", drawer["nameAr"]},
                                   {"basis", "Book balance"}});
    // No statement of the bank is finished yet.
    books.addMoneyAccount("1120", {{"id", kBank}, {"kind", "BANK"}, {"name", bank["name"]}, {"nameAr", bank.value("nameAr", "")},
                                   {"basis", "Book balance"}});
    // Numbered in the order of their days, as the service posted them.
    std::vector<SeededBooks::Entry> later;
    postSales(later);
    postBills(later);
    postCharges(later);
    std::vector<SeededBooks::Entry> seeded;
    postOpening(seeded, openingStock(later));
    std::ranges::move(later, std::back_inserter(seeded));
    std::ranges::stable_sort(seeded, [](const SeededBooks::Entry& left, const SeededBooks::Entry& right) { return left.day < right.day; });
    for (SeededBooks::Entry& entry : seeded) books.post(std::move(entry));
    std::map<std::string, std::string> branches;
    for (const FakeHumanService::Branch& branch : humans_->branches()) branches.emplace(branch.id, branch.name);
    families_->journal.setBranches(std::move(branches));
    // One chart for the chart page, the entries and each account's general ledger; one journal for every page.
    families_->journal.setAccounts(books.chart());
    families_->settings.setAccounts(books.chart());
    books.copyTo(families_->journal, families_->ledger);
    for (FakeAccountingPostable* family : std::initializer_list<FakeAccountingPostable*>{
             &families_->journal, &families_->banks, &families_->reconcile, &families_->expenses, &families_->supplierPayments,
             &families_->credit, &families_->companies}) {
        family->postTo(books);
    }
    families_->banks.setAccounts({drawer, bank});
    // A supplier is paid from the same drawers and banks the banks pages keep.
    families_->supplierPayments.setMoneyAccounts({drawer, bank});
    frameHome();
}

SeededBooks::Maker SeededBackOffice::owner() const {
    const FakeHumanService::Account* owner = humans_->account(FakeHumanService::kOwnerName);
    return {owner->id, owner->displayName};
}

// The stock brought in, so that what the later entries move on the inventory account leaves it at the lots on hand at their cost.
BigInteger SeededBackOffice::openingStock(const std::vector<SeededBooks::Entry>& later) const {
    BigInteger moved = 0;
    for (const SeededBooks::Entry& entry : later) {
        for (const SeededBooks::Line& line : entry.lines) {
            if (line.account == "1200") moved += line.debit - line.credit;
        }
    }
    return families_->bookReports.stockAtCost() - moved;
}

void SeededBackOffice::postOpening(std::vector<SeededBooks::Entry>& seeded, const BigInteger& stock) {
    using Line = SeededBooks::Line;
    SeededBooks& books = families_->posted;
    std::vector<Line> opening{{.account = "1110", .debit = amountUnits(kOpeningDrawer)},
                              {.account = "1120", .debit = amountUnits(kOpeningBank)},
                              {.account = "1200", .debit = stock}};
    // What customers and the insurance company owed when the books started.
    BigInteger owed = 0;
    for (const OnAccount& customer : kOnAccount) {
        books.addReceivable({customer.id, customer.name, "Customer", amountUnits(customer.balance),
                             iso(start_.addDays(-customer.daysBeforeStart)), customer.phone, customer.limit});
        owed += amountUnits(customer.balance);
    }
    books.addReceivable({kCompanyId, kCompanyName, "Insurance", amountUnits(kClaimed), iso(start_)});
    owed += amountUnits(kClaimed);
    opening.push_back({.account = "1130", .debit = owed});
    for (const Json& asset : families_->assets.assets()) {
        if (memberText(asset, "origin") == "OPENING") opening.push_back({.account = "1210", .debit = memberUnits(asset, "cost")});
    }
    BigInteger brought = 0;
    for (const Line& line : opening) brought += line.debit;
    opening.push_back({.account = "3101", .credit = brought});
    seeded.push_back({iso(start_), "OPENING", "Opening balances", std::move(opening), owner()});
}

void SeededBackOffice::postSales(std::vector<SeededBooks::Entry>& seeded) {
    for (const SalesDay& sales : sales_) {
        // The first statement's card money reached the bank; the rest was paid in cash.
        const bool onStatement = &sales == &sales_.front() || &sales == &sales_.at(1);
        seeded.push_back(salesEntry(sales, onStatement ? cardPart(sales) : BigInteger(0)));
    }
}

SeededBooks::Entry SeededBackOffice::salesEntry(const SalesDay& sales, const BigInteger& card) {
    const BigInteger total = amountUnits(sales.total);
    BigInteger cost = 0;
    for (const SoldLine& line : sales.lines) {
        const BigInteger revenue = amountUnits(line.amount);
        const BigInteger lineCost = costOf(revenue);
        families_->posted.recordSold({sales.day, line.product, line.boxes, revenue, lineCost});
        cost += lineCost;
    }
    std::vector<SeededBooks::Line> lines{{.account = "1110", .debit = total - card}};
    if (card != 0) lines.push_back({.account = "1120", .debit = card});
    lines.push_back({.account = "4100", .credit = total});
    lines.push_back({.account = "5100", .debit = cost});
    lines.push_back({.account = "1200", .credit = cost});
    return {sales.day, "SALES_DAY", "Sales of " + sales.day, std::move(lines)};
}

void SeededBackOffice::postClosedDay(const SalesDay& sales, const BigInteger& card) {
    SeededBooks::Entry entry = salesEntry(sales, card);
    // The lots it sold from hold less, by the cost it takes off the inventory account.
    for (const SeededBooks::Line& line : entry.lines) {
        if (line.account == "1200") families_->bookReports.takeFromStock(line.credit);
    }
    families_->posted.post(std::move(entry));
}

void SeededBackOffice::postBills(std::vector<SeededBooks::Entry>& seeded) {
    for (const Json& bill : suppliers_.bills) {
        const std::string day = memberText(bill, "billDate");
        const std::string supplier = memberText(bill["supplier"], "name");
        std::vector<SeededBooks::Line> lines;
        for (const Json& line : bill["lines"]) {
            lines.push_back({.account = memberText(line["account"], "id").substr(4), .debit = memberUnits(line, "net")});
        }
        if (memberUnits(bill, "vatTotal") != 0) lines.push_back({.account = "1160", .debit = memberUnits(bill, "vatTotal")});
        lines.push_back({.account = "2101", .credit = memberUnits(bill, "total")});
        seeded.push_back({day, "SUPPLIER_BILL", "Bill " + memberText(bill, "invoiceNumber") + " of " + supplier, std::move(lines), owner()});
        // Paid in cash from the drawer on the bill's day.
        if (const BigInteger paid = memberUnits(bill, "paid"); paid != 0) {
            seeded.push_back({day, "SUPPLIER_PAYMENT", "Paid to " + supplier,
                        {{.account = "2101", .debit = paid}, {.account = "1110", .credit = paid}}, owner()});
        }
    }
}

// Each fixed asset's monthly charges posted so far, on the last day of their month.
void SeededBackOffice::postCharges(std::vector<SeededBooks::Entry>& seeded) {
    for (const Json& asset : families_->assets.assets()) {
        const QDate first = QDate::fromString(QString::fromStdString(memberText(asset, "depreciationStart")), Qt::ISODate);
        const BigInteger charge = memberUnits(asset, "cost") / asset.value("lifeMonths", 1);
        for (int month = 0; month < asset.value("posted", 0); ++month) {
            const QDate end = QDate(first.year(), first.month(), 1).addMonths(month + 1).addDays(-1);
            seeded.push_back({iso(end), "FIXED_ASSET_DEPRECIATION", "Depreciation of " + memberText(asset, "name"),
                                    {{.account = "7101", .debit = charge}, {.account = "1290", .credit = charge}}});
        }
    }
}

// What the home shows beside the journal's figures: the bills due in the next two weeks, the tax months and the lock.
void SeededBackOffice::frameHome() {
    const std::string today = iso(today_);
    const std::string billsTo = iso(today_.addDays(14));
    BigInteger due = 0;
    int dueCount = 0;
    for (const Json& bill : suppliers_.bills) {
        const std::string dueOn = memberText(bill, "dueDate");
        if (memberUnits(bill, "outstanding") == 0 || dueOn < today || dueOn > billsTo) continue;
        due += memberUnits(bill, "outstanding");
        ++dueCount;
    }
    const std::string startMonth = iso(QDate(start_.year(), start_.month(), 1));
    families_->posted.setHomeFrame(
        {{"comingUp",
          {{"billsDue", {{"from", today}, {"to", billsTo}, {"total", moneyText(due)}, {"count", dueCount}, {"basis", "Due bills"}}},
           // Its figures are the return of the month's.
           {"vatReturn", {{"month", startMonth}}},
           {"withholding", {{"from", iso(start_)}, {"to", today}, {"withheld", nullptr}, {"basis", "Shown for the whole pharmacy only"}}}}},
         {"attention", Json::object()}});
    families_->posted.countStatementsWith([&banks = families_->banks] { return banks.statementsInProgress(); });
    // One count of the attention list: what the home and Periods say stops the lock is what the lock refuses.
    const auto open = [&service = *accounting_] { return static_cast<int>(service.attention().size()); };
    families_->posted.countAttentionWith(open, [&periods = families_->periods] {
        std::string earliest;
        for (const Json& period : periods.periods()) {
            const std::string month = memberText(period, "month");
            if (memberText(period, "status") == "OPEN" && (earliest.empty() || month < earliest)) earliest = month;
        }
        return earliest;
    });
    families_->periods.countAttentionWith(open);
}

}  // namespace tovera::test
