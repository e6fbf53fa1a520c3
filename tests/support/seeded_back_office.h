#pragma once

#include <QDate>

#include <memory>
#include <string>
#include <vector>

#include "support/fake_human_pricing.h"
#include "support/fake_supplier_books.h"
#include "support/seeded_books.h"

namespace tovera::test {

class FakeAccountingCredit;
class FakeAccountingService;
class FakeCloud;
class FakeHumanService;
class SeededBooksFamilies;

// One order line of a sales day: boxes of a shelf product at its printed price.
struct SoldLine {
    std::string product;
    int boxes = 0;
    std::string amount;  // four decimals
};

// One day of the Main's seeded sales as the books post it: a few orders of
// shelf products, each some boxes at its printed price.
struct SalesDay {
    std::string day;  // "YYYY-MM-DD"
    std::string total;  // four decimals
    int orders = 0;
    int boxes = 0;
    std::vector<SoldLine> lines;
};

// The sales days from `from` up to the day before `today`, made from the
// seeded pharmacy's shelf so the books and the Main's catalogue agree.
std::vector<SalesDay> pharmacySalesDays(const QDate& from, const QDate& today);

// The seeded pharmacy's back office on a fake cloud: its user-account service
// (the owner, a staff member without accounting or user accounts, the retail
// branch and a warehouse) and its accounting books, started a month before
// `today`: a month of sales days, a bank account with a statement to
// reconcile, an expense held for approval, one attention item, a fixed asset,
// customers on account, an insurance company with a sent claim and two
// supplier bills (one paid); the customers, call centre, inbox and lot prices
// have rows too. The home, the journal and the statements are worked out from
// the entries these rows post, so their figures agree.
class SeededBackOffice {
public:
    static constexpr const char* kStaffName = "sara";
    static constexpr const char* kStaffPassword = "sara-password";
    static constexpr const char* kWarehouse = "Central store";
    // The two customers on account, one customer on every page.
    static constexpr const char* kFirstCustomer = "c0000000-0000-4000-8000-00000000c001";
    static constexpr const char* kSecondCustomer = "c0000000-0000-4000-8000-00000000c002";
    // The two suppliers the books owe, under the ids the Main's catalogue knows them by.
    static constexpr const char* kNilePharma = "5a000000-0000-4000-8000-00000000a001";
    static constexpr const char* kDeltaMedical = "5a000000-0000-4000-8000-00000000a002";

    SeededBackOffice(FakeCloud& cloud, const QDate& today);
    ~SeededBackOffice();
    SeededBackOffice(const SeededBackOffice&) = delete;
    SeededBackOffice& operator=(const SeededBackOffice&) = delete;

    FakeHumanService& humans() { return *humans_; }
    FakeAccountingService& accounting() { return *accounting_; }
    FakeSupplierBooks& supplierBooks() { return suppliers_; }
    // The customers' accounts on credit: each one's limit and what it owes.
    FakeAccountingCredit& credit();
    const FakeAccountingCredit& credit() const;
    // The point-of-sale payment methods, the built-in on-account and insurance ones among them.
    const std::vector<Json>& paymentMethods() const;
    // The posted journal the accounting home and the statements are worked out from.
    SeededBooks& books();
    const SeededBooks& books() const;
    const QDate& accountingStart() const { return start_; }
    // The expense the seed holds for the owner's approval.
    const Json& waitingExpense() const;
    // The expense categories the books keep.
    const std::vector<Json>& expenseCategories() const;
    const std::vector<SalesDay>& salesDays() const { return sales_; }
    // The retail branch's lots of shelf products, as the lot pages list them.
    const std::vector<FakeHumanPricing::Lot>& lots() const { return lots_; }
    // Posts a closed business day of the retail branch as the service does: its sales, its card money
    // into the bank and the rest into the drawer, and the cost of what it sold out of stock.
    void postClosedDay(const SalesDay& sales, const BigInteger& card);

private:
    void seedAccounts();
    void seedOverview();
    void seedPeople(const std::string& branchId);
    void seedSuppliers();
    void postBooks();
    // The owner, who set the books up and keyed in the bills and what was paid of them; the system posted the rest.
    SeededBooks::Maker owner() const;
    BigInteger openingStock(const std::vector<SeededBooks::Entry>& later) const;
    void postOpening(std::vector<SeededBooks::Entry>& seeded, const BigInteger& stock);
    void postSales(std::vector<SeededBooks::Entry>& seeded);
    // A sales day's entry, its lines recorded for the margins; `card` went into the bank.
    SeededBooks::Entry salesEntry(const SalesDay& sales, const BigInteger& card);
    void postBills(std::vector<SeededBooks::Entry>& seeded);
    void postCharges(std::vector<SeededBooks::Entry>& seeded);
    void frameHome();

    QDate today_;
    QDate start_;
    std::vector<SalesDay> sales_;
    std::vector<FakeHumanPricing::Lot> lots_;
    std::unique_ptr<FakeHumanService> humans_;
    std::unique_ptr<FakeAccountingService> accounting_;
    // Before the families, which keep a reference to it.
    FakeSupplierBooks suppliers_;
    std::unique_ptr<SeededBooksFamilies> families_;
};

}  // namespace tovera::test
