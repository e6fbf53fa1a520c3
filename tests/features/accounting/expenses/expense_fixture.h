#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "features/accounting/accounting_fixture.h"
#include "protocol/core/business_days.h"
#include "support/chosen_path.h"
#include "support/fake_accounting_expenses.h"
#include "support/fake_human_people.h"
#include <QTest>

#include "ui/controls/list_item_card.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"

namespace tovera::test {

// The accounting routes over the fake's expense books: two branches, four
// categories (one archived, one built in), a drawer of each branch and a
// bank, one supplier,
// and the file dialogs of the device answered by the test.
class ExpenseFixture : public AccountingFixture {
protected:
    void SetUp() override {
        AccountingFixture::SetUp();
        accounting_.addFamily(expenses_);
        device_.files = &files_;
        humans_.addBranch("Maadi");
        expenses_.setCategories({{{"id", "cat-rent"}, {"name", "Rent"}, {"nameAr", "الإيجار"}, {"accountCode", "5110"}},
                                 {{"id", "cat-power"}, {"name", "Electricity"}, {"nameAr", "الكهرباء"}, {"accountCode", "5120"}},
                                 {{"id", "cat-old"}, {"name", "Old"}, {"nameAr", "قديمة"}, {"accountCode", "5190"}, {"archived", true}},
                                 {{"id", "cat-owner"}, {"name", "Owner withdrawal"}, {"nameAr", "مسحوبات المالك"},
                                  {"accountCode", "3300"}, {"systemKey", "OWNER_WITHDRAWAL"}}});
        std::vector<Json> accounts;
        for (const auto& branch : humans_.branches()) {
            accounts.push_back({{"id", "drawer-" + branch.id}, {"kind", "CASH"}, {"name", branch.name + " drawer"}, {"branchId", branch.id}});
        }
        accounts.push_back({{"id", "bank-1"}, {"kind", "BANK"}, {"name", "National Bank"}, {"nameAr", "البنك الأهلي"}});
        expenses_.setMoneyAccounts(std::move(accounts));
        supplierId_ = humans_.people().addSupplier("Nile Pharma");
    }

    // Settings with this approval limit (none: no limit) and VAT registration, on the service and in its books.
    void useSettings(std::optional<std::string> limit, bool vatRegistered = false) {
        Json settings = {{"mode", "SIMPLE"}, {"vatRegistered", vatRegistered},
                         {"accountingStartDate", std::to_string(std::stoi(today_.substr(0, 4)) - 1) + "-01-01"}};
        if (limit) settings["approvalLimit"] = *limit;
        accounting_.setSettings(settings);
        expenses_.setApprovalLimit(std::move(limit));
    }

    std::string firstBranch() const { return humans_.branches().front().id; }

    // A file of this name and content for the open dialog to answer.
    void offerFile(const QString& name, const QByteArray& content) {
        const QString path = QDir(folder_.path()).filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        files_.opened = path;
    }
    QString savedPath(const QString& name) const { return QDir(folder_.path()).filePath(name); }

    // A stored expense of the first branch in this status, this month.
    std::string storedExpense(const std::string& status, Json members = Json::object()) {
        Json expense = {{"branchId", firstBranch()},
                        {"category", {{"id", "cat-rent"}, {"name", "Rent"}, {"nameAr", "الإيجار"}, {"accountCode", "5110"}}},
                        {"amountNet", "1200.0000"}, {"total", "1200.0000"}, {"paidFrom", "MONEY_ACCOUNT"},
                        {"moneyAccount", {{"id", "bank-1"}, {"name", "National Bank"}}},
                        {"status", status}, {"date", today_}, {"createdAt", today_ + "T08:00:00Z"}, {"createdByName", "Amal"}};
        for (auto& [key, value] : members.items()) expense[key] = value;
        return expenses_.addExpense(expense);
    }

    FakeAccountingExpenses expenses_{cloud_, humans_, accounting_};
    ChosenPath files_;
    QTemporaryDir folder_;
    std::string supplierId_;
    std::string today_ = todayIso();
};

}  // namespace tovera::test
