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
#include "ui/controls/list_item_card.h"
#include "ui/controls/tv_table.h"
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
    Choices choices{{std::nullopt, say(u"All suppliers", u"كل الموردين")}};
    for (const Bill& bill : bills) {
        const auto found = std::ranges::find(choices, std::optional(bill.supplier.id), &Choices::value_type::first);
        if (found == choices.end()) {
            choices.emplace_back(bill.supplier.id, qtext(bill.supplier.name));
        } else {
            found->second = qtext(bill.supplier.name);
        }
    }
    return choices;
}

QString invoiceOf(const Bill& bill) { return qtext(bill.invoiceNumber.value_or(bill.number)); }

QString dueOf(const Bill& bill) { return bill.dueDate ? shortDay(qtext(*bill.dueDate)) : QStringLiteral("—"); }

class BillsBody : public QWidget {
public:
    BillsBody(const AccountingScope& scope, const AccountingLinks& links, const BillPage& page, BillsFilters filters, bool phone)
        : scope_(scope), links_(links) {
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
            auto* layout = static_cast<QHBoxLayout*>(line->layout());
            layout->addStretch(1);
            layout->addWidget(newBill());
            parts = {line};
        }
        const bool waiting = std::ranges::any_of(page.items, [](const Bill& bill) { return bill.status == "WAITING_APPROVAL"; });
        if (waiting && !scope_.workspace().can("approve")) {
            parts.push_back(noteText(say(u"Bills waiting for approval:", u"فواتير بانتظار الموافقة:") + u' ' + whoCanApproveText(),
                                     QStringLiteral("bills-who-approves")));
        }
        if (phone) {
            for (const Bill& bill : page.items) parts.push_back(card(bill));
            if (page.items.empty()) parts.push_back(noBills());
            parts.push_back(newBill());
        } else {
            parts.push_back(table(page));
        }
        banks::holdPage(this, column(parts, phone ? 12 : 20));
    }

private:
    TvButton* newBill() {
        return accounting::routeButton(TvButtonKind::primary, accounting::newBillWords(), QStringLiteral("bills-new"),
                                       QStringLiteral("/accounting/suppliers/bills/new"), links_, scope_.workspace().can("post"));
    }

    std::function<void()> opener(const Bill& bill) {
        return [navigate = links_.navigate, id = qtext(bill.id)] { navigate(QStringLiteral("/accounting/suppliers/bills/") + id); };
    }

    QWidget* statusOf(const Bill& bill) {
        const accounting::BillStatusWords status = accounting::billStatus(scope_, bill);
        return expenses::endChip({status.words, status.tone}, QStringLiteral("bill-status-") + qtext(bill.id));
    }

    QWidget* noBills() {
        auto* none = new TextView(say(u"No bill in this view.", u"لا توجد فواتير في هذا العرض."), {15, QFont::Normal, &ToveraColors::mutedText});
        none->setObjectName(QStringLiteral("bills-none"));
        none->setContentsMargins(24, 24, 24, 24);
        return none;
    }

    TextView* amount(const std::string& value, QFont::Weight weight = QFont::Normal, bool oneLine = false) {
        return accounting::amountCell(money(scope_, qtext(value)), weight, oneLine);
    }

    QWidget* card(const Bill& bill) {
        const QString detail = qtext(bill.supplier.name) + say(u" · due ", u" · تستحق ") + dueOf(bill) + say(u" · left ", u" · المتبقي ") +
                               accountingAmount(qtext(bill.outstanding));
        auto* card = new ListItemCard(invoiceOf(bill), detail, column({amount(bill.total, QFont::DemiBold, true), statusOf(bill)}, 4));
        card->setObjectName(QStringLiteral("bill-row-") + qtext(bill.id));
        card->setOnTap(opener(bill));
        return card;
    }

    QWidget* table(const BillPage& page) {
        QString title = say(u"%1 bills", u"%1 فاتورة").arg(page.total);
        if (static_cast<std::int64_t>(page.items.size()) < page.total) title += accounting::showingLatestText(page.items.size());
        QWidget* child = nullptr;
        if (page.items.empty()) {
            child = noBills();
        } else {
            std::vector<TvTableRow> rows;
            rows.reserve(page.items.size());
            for (const Bill& bill : page.items) {
                auto* supplier = new TextView(qtext(bill.supplier.name), {15, QFont::Normal, &ToveraColors::text});
                supplier->setMaxLines(2);
                rows.push_back({.key = QStringLiteral("bill-row-") + qtext(bill.id),
                                .cells = {new TextView(invoiceOf(bill), {15, QFont::Medium, &ToveraColors::text}), supplier,
                                          new TextView(shortDay(qtext(bill.billDate)), {14, QFont::Normal, &ToveraColors::text}),
                                          new TextView(dueOf(bill), {14, QFont::Normal, &ToveraColors::text}), amount(bill.total),
                                          amount(bill.outstanding), statusOf(bill)},
                                .onTap = opener(bill)});
            }
            child = new TvTable({{say(u"Invoice", u"الفاتورة"), 190},
                                 {say(u"Supplier", u"المورد"), 250},
                                 {say(u"Date", u"التاريخ"), 80},
                                 {say(u"Due", u"الاستحقاق"), 80},
                                 {say(u"Total", u"الإجمالي"), 130, true},
                                 {say(u"Left to pay", u"المتبقي"), 130, true},
                                 {say(u"Status", u"الحالة"), 260, true}},
                                std::move(rows), 60);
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
};

}  // namespace

QWidget* billsTabBody(const AccountingScope& scope, const AccountingLinks& links, const BillPage& page, BillsFilters filters,
                      bool phone) {
    return new BillsBody(scope, links, page, std::move(filters), phone);
}

BillsTab::BillsTab(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(links) {
    const QPointer<BillsTab> self(this);
    loader_ = accounting::loaded<BillPage>(
        [self]() -> QCoro::Task<BillPage> { return suppliersApiOf(self->scope_).bills(self->supplier_, self->state_); },
        [self](const BillPage& page, accounting::LoadedBody::Reload) -> QWidget* {
            return new banks::PhoneSwitch([self, page](bool phone) -> QWidget* {
                BillsFilters filters{
                    .state = self->state_,
                    .supplier = self->supplier_,
                    .setState = [self](std::optional<std::string> state) { if (self) { self->state_ = std::move(state); self->reload(); } },
                    .setSupplier = [self](std::optional<std::string> supplier) { if (self) { self->supplier_ = std::move(supplier); self->reload(); } }};
                return billsTabBody(self->scope_, self->links_, page, std::move(filters), phone);
            });
        });
    auto* page = new AccountingPage(
        scope_, {.title = ToveraLanguage::tr(accounting::suppliersWords()),
                 .permissions = {"post"},
                 .subtitle = say(u"Every supplier bill: from receipts by themselves, or added by hand",
                                 u"كل فواتير الموردين: من الاستلام تلقائيًا أو مضافة يدويًا"),
                 .children = {new accounting::SupplierTabs(1, links_), loader_}});
    banks::holdPage(this, page);
}

void BillsTab::reload() { loader_->setReloadKey(QString::number(++key_)); }

}  // namespace tovera
