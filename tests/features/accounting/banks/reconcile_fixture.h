#pragma once

#include <QApplication>
#include <QCheckBox>

#include <algorithm>
#include <string>
#include <vector>

#include "features/accounting/accounting_fixture.h"
#include "features/accounting/banks/reconcile_screen.h"
#include "features/accounting/common/loaded.h"
#include "support/fake_accounting_banks.h"
#include "support/fake_accounting_reconcile.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/tv_rows_table.h"

namespace tovera::test {

// The accounting routes over a bank account whose statement "s1" has five
// lines for each way of settling a line: one the books hold once (matched
// automatically), a card settlement of two sales days, a cheque paid as two
// book lines, a bank charge the books lack and a transfer kept open. Its
// book lines also hold a deposit the bank has not credited.
class ReconcileFixture : public AccountingFixture {
protected:
    void SetUp() override {
        AccountingFixture::SetUp();
        accounting_.addFamily(recon_);
        accounting_.addFamily(banks_);
        addStatement("IN_PROGRESS");
        recon_.setBookLines("s1", {book("j1", "1500.00", "2025-03-02", "Cash deposit"), book("j3", "-200.00", "2025-03-07", "Cheque 1043 part"),
                                   book("j4", "-100.00", "2025-03-07", "Cheque 1043 rest"), book("j5", "50.00", "2025-03-14", "Late deposit")});
    }

    static Json bankLine(const char* id, const char* day, const char* description, const char* amount) {
        return reconcileSample::bankLine(id, day, description, amount);
    }
    static Json book(const char* id, const char* amount, const char* day, const char* narration) {
        return reconcileSample::book(id, amount, day, narration);
    }
    static Json walletMethod() { return reconcileSample::walletMethod(); }
    // Statement "s1" of 1 – 15 Mar 2025 from 10,000.00 to 12,350.00; its first
    // statement unless `previous`.
    void addStatement(const char* status, bool previous = true) {
        reconcileSample::addStatement(banks_, status, "12350.00",
                                      {bankLine("l1", "2025-03-02", "Cash deposit", "1500.00"),
                                       bankLine("l2", "2025-03-05", "VISA settlement", "975.00"),
                                       bankLine("l3", "2025-03-08", "Cheque 1043", "-300.00"),
                                       bankLine("l4", "2025-03-10", "Bank charges", "-25.00"),
                                       bankLine("l5", "2025-03-12", "Transfer in", "200.00")},
                                      !previous);
    }

    // Opens the statement's reconciliation and waits for its lines.
    void openReconcile() {
        open(QStringLiteral("/accounting/banks/statements/s1"));
        ASSERT_TRUE(waitFor(QStringLiteral("recon-difference")));
    }
    // The reads of the matches: each reading of the page asks for them once.
    std::size_t reads() const { return countOf("GET", "/bank-statements/s1/matches"); }
    // The commands sent to a path.
    std::size_t sent(const std::string& path) const { return countOf("POST", path) + countOf("DELETE", path); }
    std::size_t countOf(const char* method, const std::string& path) const {
        const std::vector<RecordedRequest> all = accounting_.requestsTo(path);
        return static_cast<std::size_t>(std::ranges::count_if(all, [method](const RecordedRequest& each) { return each.method == method; }));
    }
    // Waits until the page has read everything again after `before` reads.
    bool reread(std::size_t before) {
        const bool read = waitUntil([&] {
            auto* screen = find<banks::ReconcileScreen>(QStringLiteral("reconcile-screen"));
            return reads() > before && screen != nullptr && !screen->loader()->busy();
        });
        settle();
        return read && waitFor(QStringLiteral("recon-difference"));
    }
    // The figure of a tile.
    QString figure(const QString& key) const {
        const auto* value = find<FittedText>(key);
        return value ? value->text() : QStringLiteral("<missing %1>").arg(key);
    }
    // A control under the key in any window, dialogs included.
    template <class T = QWidget>
    static T* anywhere(const QString& key) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (top->objectName() == key) return qobject_cast<T*>(top);
            for (T* found : top->findChildren<T*>(key)) {
                if (found->isVisibleTo(top)) return found;
            }
        }
        return nullptr;
    }
    static bool pressAnywhere(const QString& key) {
        auto* button = anywhere<QAbstractButton>(key);
        if (button == nullptr) return false;
        button->click();
        settle();
        return true;
    }
    TvRowsTable* lines() const { return find<TvRowsTable>(QStringLiteral("recon-lines")); }
    // A press on a row's action, as the table reports it.
    void pressLine(const QString& row, const QString& part) {
        TvRowsTable* table = lines();
        ASSERT_NE(table, nullptr);
        emit table->partPressed(row, part);
        settle();
    }
    // The texts of a line's row, one a part.
    QString lineText(const QString& row) const {
        const TvRowsTable* table = lines();
        const std::optional<int> at = table->model().rowKeyed(row);
        return at ? table->model().data(table->model().index(*at), Qt::DisplayRole).toString() : QString();
    }
    void tick(const QString& key) {
        auto* box = find<QCheckBox>(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        box->click();
        settle();
    }
    // The service's reconciliation of s1 brought to zero: everything matched or kept open.
    void settleAll() {
        recon_.addMatch("s1", {{"id", "m-l1"}, {"kind", "BOOK"}, {"status", "MATCHED"}, {"bankLines", {bankLine("l1", "2025-03-02", "Cash deposit", "1500.00")}},
                               {"bookLines", {book("j1", "1500.00", "2025-03-02", "Cash deposit")}}});
        recon_.addMatch("s1", {{"id", "m-l2"}, {"kind", "CARD_SETTLEMENT"}, {"status", "MATCHED"},
                               {"bankLines", {bankLine("l2", "2025-03-05", "VISA settlement", "975.00")}},
                               {"card", {{"paymentMethod", {{"name", "Visa"}}}, {"dates", {"2025-03-04", "2025-03-03"}}}}});
        recon_.addMatch("s1", {{"id", "m-l3"}, {"kind", "BOOK"}, {"status", "MATCHED"}, {"bankLines", {bankLine("l3", "2025-03-08", "Cheque 1043", "-300.00")}},
                               {"bookLines", {book("j3", "-200.00", "2025-03-07", "x"), book("j4", "-100.00", "2025-03-07", "y")}}});
        recon_.addMatch("s1", {{"id", "m-l4"}, {"kind", "BANK_ONLY"}, {"status", "MATCHED"}, {"entry", {{"number", "JE-77"}}},
                               {"bankLines", {bankLine("l4", "2025-03-10", "Bank charges", "-25.00")}}});
        recon_.addOpenItem("s1", {{"id", "open-l5"}, {"statementId", "s1"}, {"note", "ask the bank"},
                                  {"statementLine", bankLine("l5", "2025-03-12", "Transfer in", "200.00")}, {"basis", "Kept on 2025-03-16"}});
    }

    FakeAccountingBanks banks_;
    FakeAccountingReconcile recon_{banks_};
};

}  // namespace tovera::test
