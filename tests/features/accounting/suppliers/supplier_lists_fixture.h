#pragma once

#include <string>
#include <vector>

#include "features/accounting/accounting_fixture.h"
#include "protocol/core/calendar_months.h"
#include "support/fake_accounting_banks.h"
#include "support/fake_accounting_supplier_lists.h"
#include "support/fake_supplier_books.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/controls/tv_table.h"
#include "ui/controls/two_line.h"

namespace tovera::test {

// A row of the aged payables, every amount 0 but those given.
inline Json agedRow(const std::string& id, const std::string& name, Json amounts) {
    Json row = {{"supplier", {{"id", id}, {"name", name}}}, {"notDue", "0.0000"}, {"d1_30", "0.0000"}, {"d31_60", "0.0000"},
                {"d61_90", "0.0000"}, {"over90", "0.0000"}, {"noDueDate", "0.0000"}, {"creditsNotUsed", "0.0000"}, {"total", "0.0000"}};
    for (auto& [key, value] : amounts.items()) row[key] = value;
    return row;
}

inline Json dueBill(const std::string& id, const std::string& supplier, const std::string& dueDate, const std::string& left,
                    Json more = Json::object()) {
    Json bill = {{"billId", id}, {"number", "BILL-" + id}, {"supplier", {{"id", supplier}, {"name", supplier}}},
                 {"dueDate", dueDate}, {"leftToPay", left}};
    for (auto& [key, value] : more.items()) bill[key] = value;
    return bill;
}

// The accounting routes over the supplier books: three suppliers of the
// inventory with their terms, a bank, a drawer and an archived account.
class SupplierListsFixture : public AccountingFixture {
protected:
    static constexpr const char* kNile = "sup-nile";
    static constexpr const char* kDelta = "sup-delta";
    static constexpr const char* kCairo = "sup-cairo";

    void SetUp() override {
        AccountingFixture::SetUp();
        accounting_.addFamily(lists_);
        accounting_.addFamily(banks_);
        books_.addSupplier({.id = kNile, .name = "Nile Pharma", .paymentDays = 30});
        books_.addSupplier({.id = kDelta, .name = "Delta Services", .paymentDays = 45, .withholdingType = "SERVICES"});
        books_.addSupplier({.id = kCairo, .name = "Cairo Med"});
        banks_.setAccounts({{{"id", "bank-1"}, {"kind", "BANK"}, {"name", "National Bank"}, {"nameAr", "البنك الأهلي"}},
                            {{"id", "drawer-1"}, {"kind", "CASH"}, {"name", "Main drawer"}},
                            {{"id", "old-1"}, {"kind", "BANK"}, {"name", "Closed bank"}, {"archived", true}}});
    }

    // What four suppliers are owed, by the aged payables of 30 Jun and the bills due after it.
    void seedOwed() {
        // Nile has one late bill and two held; Delta is overdue with no late bill listed; Cairo has no terms and
        // bills without a due date; Aswan is missing from the inventory's list.
        setAged("2026-06-30",
                {agedRow(kNile, "Nile Pharma", {{"notDue", "200.0000"}, {"d1_30", "300.0000"}, {"total", "500.0000"}}),
                 agedRow(kDelta, "Delta Services", {{"over90", "120.0000"}, {"total", "120.0000"}}),
                 agedRow(kCairo, "Cairo Med", {{"noDueDate", "75.0000"}, {"total", "75.0000"}}),
                 agedRow("sup-aswan", "Aswan Labs", {{"notDue", "40.0000"}, {"total", "40.0000"}})},
                agedRow("", "", {{"d1_30", "300.0000"}, {"over90", "120.0000"}, {"creditsNotUsed", "-60.0000"}, {"total", "735.0000"}}));
        setDue("2026-06-30", {dueBill("b1", kNile, "2026-06-10", "300.0000", {{"daysLate", 20}}),
                              dueBill("b2", kNile, "2026-07-02", "100.0000", {{"onHold", {{"reason", "Wrong prices"}}}}),
                              dueBill("b3", kNile, "2026-07-20", "100.0000", {{"onHold", {{"reason", "Short delivery"}}}}),
                              dueBill("b4", kDelta, "2026-07-06", "20.0000", {{"dueIn", 6}})});
    }
    // The reports the suppliers page reads.
    void setAged(const std::string& asOf, std::vector<Json> rows, Json totals, Json basis = Json::object()) {
        accounting_.setReport("aged-payables", {{"asOf", asOf}, {"rows", Json(std::move(rows))}, {"totals", std::move(totals)},
                                                {"basis", std::move(basis)}});
    }
    void setDue(const std::string& today, std::vector<Json> items) {
        accounting_.setReport("bills-due", {{"through", plusDays(today, 30)}, {"today", today}, {"items", Json(std::move(items))}});
    }
    QString figureOf(const QString& key) const {
        const auto* figure = find<FittedText>(key);
        return figure ? figure->text() : QStringLiteral("<missing %1>").arg(key);
    }
    // Every text under the widget of the key, in order.
    QStringList textsIn(const QString& key) const {
        QStringList texts;
        if (QWidget* widget = find(key)) {
            for (const TextView* text : widget->findChildren<TextView*>()) texts << text->text();
        }
        return texts;
    }
    int rowsIn(const QString& key) const {
        const QWidget* holder = find(key);
        if (holder == nullptr) return -1;
        if (const auto* rows = holder->findChild<TvRowsTable*>()) return rows->model().rowCount();
        const auto* table = holder->findChild<TvTable*>();
        return table ? table->rowCount() : -1;
    }
    void narrow() { ASSERT_TRUE(resizeForImage(*view_, QSize(420, 900))); }

    FakeSupplierBooks books_;
    FakeAccountingBanks banks_;
    FakeAccountingSupplierLists lists_{cloud_, humans_, books_, banks_};
};

}  // namespace tovera::test
