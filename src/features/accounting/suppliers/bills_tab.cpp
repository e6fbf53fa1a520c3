/*
 * Reads a page of supplier bills with two optional filters and draws it as a painted table on a
 * wide screen or as cards on a phone. The filters live in the tab, not in the body that shows
 * them, so they outlast each body the loader makes. A picker hands its new value to a callback,
 * which stores it and then changes the loader's reload key; the next fetch reads the stored
 * values. A body is filled once from its own copy of the page and never updated, and taps leave it
 * through the navigate link.
 */
#include "features/accounting/suppliers/bills_tab.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/page.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/suppliers/supplier_tiles.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_api.h"
#include "features/accounting/suppliers/suppliers_parts.h"
#include "protocol/accounting/bills.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {
namespace {

using accounting::money;
using accounting::shortDay;
using expenses::qtext;
using expenses::say;

using Choices = PickField<std::optional<std::string>>::Choices;

// Each pair is a status code, as bills carry it, and the words shown for it. The empty optional
// stands for no state chosen, which is what the tab starts with. The words don't always follow the
// code: CONFIRMED reads "Not paid".
Choices stateChoices() {
    return {{std::nullopt, say(u"All states", u"كل الحالات")},
            {"DRAFT", say(u"Drafts", u"المسودات")},
            {"WAITING_APPROVAL", say(u"Waiting for approval", u"بانتظار الموافقة")},
            {"CONFIRMED", say(u"Not paid", u"غير مدفوعة")},
            {"PARTLY_PAID", say(u"Part paid", u"مدفوعة جزئيًا")},
            {"PAID", say(u"Paid", u"مدفوعة")},
            {"REVERSED", say(u"Reversed", u"معكوسة")},
            {"DECLINED", say(u"Declined", u"مرفوضة")}};
}

// "All suppliers", then each supplier of the page where it first comes, named as its last bill names it.
Choices supplierChoices(const std::vector<Bill>& bills) {
    // The choices come from the bills of the page just read, so they can change with each read. A
    // page without bills leaves "All suppliers" alone.
    Choices choices{{std::nullopt, say(u"All suppliers", u"كل الموردين")}};
    for (const Bill& bill : bills) {
        // The id is wrapped in an optional to compare with the keys, so a real supplier never
        // matches the empty key of "All suppliers".
        const auto found = std::ranges::find(choices, std::optional(bill.supplier.id), &Choices::value_type::first);
        if (found == choices.end()) {
            choices.emplace_back(bill.supplier.id, qtext(bill.supplier.name));
        } else {
            // A repeated supplier keeps its place and takes the newer name: bills of s1 "Nile", s2
            // "Delta", s1 "Nile Trading" give s1 "Nile Trading", then s2 "Delta".
            found->second = qtext(bill.supplier.name);
        }
    }
    return choices;
}

// The bill's own number stands in only when the invoice number is absent; one that is present but
// empty doesn't fall back.
QString invoiceOf(const Bill& bill) { return qtext(bill.invoiceNumber.value_or(bill.number)); }

// The due date is optional, unlike the bill date, so it must be tested before it is read; the dash
// keeps the place from looking blank.
QString dueOf(const Bill& bill) { return bill.dueDate ? shortDay(qtext(*bill.dueDate)) : QStringLiteral("—"); }

// Takes text that is already formatted. Fitted parts get the width they need, and the money
// direction is set here so that the callers needn't pass it.
TvCellPart amountPart(const QString& text, QFont::Weight weight = QFont::Normal) {
    return TvCellPart::fittedOf(text, {15, weight, &ToveraColors::text}, moneyDirection());
}

// A cell of one line with one part. The table sets trailing for the same three columns whose
// headings carry the flag: total, left to pay and status.
TvRowCell cellOf(TvCellPart part, bool trailing = false) { return {.lines = {{.parts = {std::move(part)}}}, .trailing = trailing}; }

// The bills are painted rows, not a widget a cell: a page of 100 is drawn each time the filters change.
class BillsBody : public QWidget {
public:
    // The members are set before the constructor's body runs, and newBill(), cards() and table()
    // read them from there, not from the parameters.
    BillsBody(const AccountingScope& scope, const AccountingLinks& links, const BillPage& page, BillsFilters filters, bool phone)
        : scope_(scope), links_(links), page_(page) {
        // Both pickers start from the filters passed in, so a body made after a reload still shows
        // what was chosen before it.
        auto* state = new PickField<std::optional<std::string>>(filters.state, stateChoices(), filters.setState,
                                                                QStringLiteral("bills-state"));
        auto* supplier = new PickField<std::optional<std::string>>(filters.supplier, supplierChoices(page.items),
                                                                   filters.setSupplier, QStringLiteral("bills-supplier"));
        std::vector<QWidget*> parts;
        if (phone) {
            parts = {state, supplier};
        } else {
            state->setFixedWidth(240);
            supplier->setFixedWidth(240);
            QWidget* line = row({state, supplier}, 12, Qt::AlignVCenter);
            // The cast is unchecked and relies on row() giving its widget a QHBoxLayout. The
            // stretch takes the spare width, so "New bill" stands at the far end of the filter
            // line.
            auto* layout = static_cast<QHBoxLayout*>(line->layout());
            layout->addStretch(1);
            layout->addWidget(newBill());
            parts = {line};
        }
        // One waiting bill on the page is enough for the note, and it shows only to people who
        // can't approve, since it tells them who can.
        const bool waiting = std::ranges::any_of(page.items, [](const Bill& bill) { return bill.status == "WAITING_APPROVAL"; });
        if (waiting && !scope_.workspace().can("approve")) {
            parts.push_back(noteText(say(u"Bills waiting for approval:", u"فواتير بانتظار الموافقة:") + u' ' + whoCanApproveText(),
                                     QStringLiteral("bills-who-approves")));
        }
        // newBill() is called once per body: in the filter line above when wide, or here below the
        // cards on a phone.
        if (phone) {
            parts.push_back(page.items.empty() ? noBills() : cards());
            parts.push_back(newBill());
        } else {
            parts.push_back(table());
        }
        banks::holdPage(this, column(parts, phone ? 12 : 20));
    }

private:
    // The button is made whether or not the user may post; the permission goes to routeButton() as
    // its last argument.
    TvButton* newBill() {
        return accounting::routeButton(TvButtonKind::primary, accounting::newBillWords(), QStringLiteral("bills-new"),
                                       QStringLiteral("/accounting/suppliers/bills/new"), links_, scope_.workspace().can("post"));
    }

    // opensTheBill() cuts this same prefix off to get the id back, so the two must change
    // together.
    static QString rowKey(const Bill& bill) { return QStringLiteral("bill-row-") + qtext(bill.id); }

    // Turns a tapped row's key into the bill's address: "bill-row-b7" loses its first 9 characters
    // and opens /accounting/suppliers/bills/b7. The handler holds its own copy of navigate and
    // uses no member of the body, while passing the body as context ends the connection when the
    // body goes.
    void opensTheBill(TvRowsTable* rows) {
        connect(rows, &TvRowsTable::rowTapped, this, [navigate = links_.navigate](const QString& key) {
            navigate(QStringLiteral("/accounting/suppliers/bills/") + key.mid(QStringLiteral("bill-row-").size()));
        });
    }

    // The chip is painted, not a widget with an object name, so the key is what identifies it
    // within its row.
    TvCellPart statusOf(const Bill& bill) const {
        const accounting::BillStatusWords status = accounting::billStatus(scope_, bill);
        TvCellPart chip = TvCellPart::chipOf(status.words, status.tone);
        chip.key = QStringLiteral("bill-status-") + qtext(bill.id);
        return chip;
    }

    QString amountOf(const std::string& value) const { return money(scope_, qtext(value)); }

    QWidget* noBills() {
        auto* none = new TextView(say(u"No bill in this view.", u"لا توجد فواتير في هذا العرض."), {15, QFont::Normal, &ToveraColors::mutedText});
        none->setObjectName(QStringLiteral("bills-none"));
        none->setContentsMargins(24, 24, 24, 24);
        return none;
    }

    // A phone's cards: the invoice over the supplier, due day and what is left; the total and status at the end.
    QWidget* cards() {
        std::vector<TvRowData> rows;
        rows.reserve(page_.items.size());
        for (const Bill& bill : page_.items) {
            // Reads as supplier, due day and amount left, with "due —" for a bill that has no due
            // date. The amount left is a bare figure, as accountingAmount() gets no scope; the
            // total beside it goes through the workspace's money form.
            const QString detail = qtext(bill.supplier.name) + say(u" · due ", u" · تستحق ") + dueOf(bill) +
                                   say(u" · left ", u" · المتبقي ") + accountingAmount(qtext(bill.outstanding));
            TvRowCell text{.lines = {{.parts = {TvCellPart::textOf(invoiceOf(bill), {15, QFont::DemiBold, &ToveraColors::text}, 2)}},
                                     {.parts = {TvCellPart::textOf(detail, {13, QFont::Normal, &ToveraColors::mutedText}, 2)}}}};
            TvRowCell end{.lines = {{.parts = {amountPart(amountOf(bill.total), QFont::DemiBold)}}, {.parts = {statusOf(bill)}}},
                          .spacing = 4,
                          .trailing = true};
            rows.push_back({.key = rowKey(bill), .cells = {std::move(text), std::move(end)}, .tappable = true});
        }
        auto* list = new TvRowsTable({{QString(), 3}, {QString(), 2, true}}, 64);
        list->setCards({});
        list->setObjectName(QStringLiteral("bills-cards"));
        list->setRows(std::move(rows));
        opensTheBill(list);
        return list;
    }

    QWidget* table() {
        QString title = accounting::billsCount(page_.total);
        // The title counts all the matching bills, not just those read. With 100 bills read out of
        // 240 it also says that the latest 100 are shown; with 40 out of 40 it stays a plain
        // count. The cast makes the item count signed before the comparison.
        if (static_cast<std::int64_t>(page_.items.size()) < page_.total) title += accounting::showingLatestText(page_.items.size());
        QWidget* child = nullptr;
        // Without bills only the child changes: the panel keeps its title and subtitle, and no
        // table is made.
        if (page_.items.empty()) {
            child = noBills();
        } else {
            std::vector<TvRowData> rows;
            rows.reserve(page_.items.size());
            for (const Bill& bill : page_.items) {
                // The seven cells stand in the order of the headings given to the table below; a
                // column added or moved in one place must be changed in the other.
                rows.push_back({.key = rowKey(bill),
                                .cells = {cellOf(TvCellPart::textOf(invoiceOf(bill), {15, QFont::Medium, &ToveraColors::text})),
                                          cellOf(TvCellPart::textOf(qtext(bill.supplier.name), {15, QFont::Normal, &ToveraColors::text}, 2)),
                                          // Days, as figures, show whole: their columns take the width they need.
                                          cellOf(TvCellPart::fittedOf(shortDay(qtext(bill.billDate)), {14, QFont::Normal, &ToveraColors::text})),
                                          cellOf(TvCellPart::fittedOf(dueOf(bill), {14, QFont::Normal, &ToveraColors::text})),
                                          cellOf(amountPart(amountOf(bill.total)), true), cellOf(amountPart(amountOf(bill.outstanding)), true),
                                          cellOf(statusOf(bill), true)},
                                .tappable = true});
            }
            auto* table = new TvRowsTable({{say(u"Invoice", u"الفاتورة"), 190},
                                           {say(u"Supplier", u"المورد"), 250},
                                           {say(u"Date", u"التاريخ"), 90},
                                           {say(u"Due", u"الاستحقاق"), 95},
                                           {say(u"Total", u"الإجمالي"), 130, true},
                                           {say(u"Left to pay", u"المتبقي"), 130, true},
                                           {say(u"Status", u"الحالة"), 235, true}},
                                          60);
            table->setRows(std::move(rows));
            opensTheBill(table);
            child = table;
        }
        auto* panel = new TitledPanel({.title = title,
                                       .subtitle = say(u"Open bills from earlier months stay in the list until paid",
                                                       u"تبقى الفواتير المفتوحة من الشهور السابقة في القائمة حتى تُدفع"),
                                       .child = child,
                                       .flush = true});
        panel->setObjectName(QStringLiteral("bills-list"));
        return panel;
    }

    AccountingScope scope_;
    AccountingLinks links_;
    BillPage page_;
};

}  // namespace

// The body is returned without a parent, so the caller must place it in a layout or own it in some
// other way.
QWidget* billsTabBody(const AccountingScope& scope, const AccountingLinks& links, const BillPage& page, BillsFilters filters,
                      bool phone) {
    return new BillsBody(scope, links, page, std::move(filters), phone);
}

BillsTab::BillsTab(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(links) {
    const QPointer<BillsTab> self(this);
    // The filters are read when a fetch starts, not when the loader is made, so each reload uses
    // the values of that moment. Both are empty at first, which asks for all bills.
    loader_ = accounting::loaded<BillPage>(
        [self]() -> QCoro::Task<BillPage> { return suppliersApiOf(self->scope_).bills(self->supplier_, self->state_); },
        [self](const BillPage& page, accounting::LoadedBody::Reload) -> QWidget* {
            // The page is copied into the builder, so the body can be made again for the other
            // layout without another fetch. The filters are taken from the tab at each build.
            return new banks::PhoneSwitch([self, page](bool phone) -> QWidget* {
                // Each setter stores its value before calling reload(), because the fetch reads
                // the stored one; the other way round could read the old filter. They test the
                // guarded pointer first, in case the tab is gone by the time a picker calls.
                BillsFilters filters{
                    .state = self->state_,
                    .supplier = self->supplier_,
                    .setState = [self](std::optional<std::string> state) { if (self) { self->state_ = std::move(state); self->reload(); } },
                    .setSupplier = [self](std::optional<std::string> supplier) { if (self) { self->supplier_ = std::move(supplier); self->reload(); } }};
                return billsTabBody(self->scope_, self->links_, page, std::move(filters), phone);
            });
        });
    // The loader is made before the page because it is one of the page's children.
    auto* page = new AccountingPage(
        scope_, {.title = ToveraLanguage::tr(accounting::suppliersWords()),
                 .permissions = {"post"},
                 .subtitle = say(u"Every supplier bill: from receipts by themselves, or added by hand",
                                 u"كل فواتير الموردين: من الاستلام تلقائيًا أو مضافة يدويًا"),
                 .children = {new accounting::SupplierTabs(1, links_), loader_}});
    banks::holdPage(this, page);
}

// The number has no meaning of its own: it only has to differ from the last one. The first reload
// gives "1", the next "2", so even picking the same filter value again reads the list anew.
void BillsTab::reload() { loader_->setReloadKey(QString::number(++key_)); }

}  // namespace tovera
