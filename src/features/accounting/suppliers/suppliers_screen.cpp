/*
 * Shows what is owed to each supplier by joining three reads in memory and drawing one widget per
 * supplier. When the loader asks, readSuppliers fetches the data, SuppliersScreen::body receives
 * it, and a PhoneSwitch builds a SuppliersBody from it for the current width. There supplierRows
 * joins ageing, bills and terms by supplier id, and the text helpers turn each joined row into its
 * lines and its chip. SuppliersScreen keeps the search text and the branch, because a body is
 * replaced on a reload or a width change. Typing only hides widgets already made, while picking a
 * branch loads again.
 */
#include "features/accounting/suppliers/suppliers_screen.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <map>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/branch_choices.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/page.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/suppliers/supplier_tiles.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_api.h"
#include "features/accounting/suppliers/suppliers_parts.h"
#include "protocol/core/business_days.h"
#include "protocol/core/calendar_months.h"
#include "protocol/core/failures.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/controls/two_line.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"
#include "ui/counted_words.h"

namespace tovera {
namespace {

using accounting::money;
using accounting::shortDay;
using accounting::units;
using expenses::qtext;
using expenses::say;

// The day `days` after a "YYYY-MM-DD" day; a text that is not one counts as today.
std::string daysAfter(const std::string& day, int days) {
    // plusDays throws FormatException when the text does not parse, and the catch counts from
    // today, so a malformed day in a report shifts the range instead of failing the page. With 30
    // days, the 1st of March gives the 31st, and "n/a" gives today plus 30.
    try {
        return plusDays(day, days);
    } catch (const FormatException&) {
        return plusDays(todayIso(), days);
    }
}

// The api is taken by value so that it lives in the coroutine's frame across the awaits. The reads
// run one after the other because the end day for the bills comes from the ageing's asOf, or from
// today when that is empty. Only the ageing gets the branch.
QCoro::Task<SuppliersLoad> readSuppliers(CloudSuppliersApi api, std::optional<std::string> branch) {
    SuppliersLoad data;
    QCoro::Task<AgedPayables> aged = api.agedPayables(std::move(branch));
    data.aged = co_await std::move(aged);
    QCoro::Task<BillsDue> due = api.billsDue(daysAfter(data.aged.asOf.empty() ? todayIso() : data.aged.asOf, 30));
    data.due = co_await std::move(due);
    // A refusal leaves data.terms without a value, which is not the same as an empty list:
    // termsLine tells the two apart. Any other kind of failure goes on to the caller, and the two
    // reports already read are dropped with it.
    try {
        QCoro::Task<std::vector<SupplierTerms>> terms = api.suppliers();
        data.terms = co_await std::move(terms);
    } catch (const AccountingFailure& failure) {
        // A user account without the Suppliers section still sees what is owed, without terms.
        if (failure.kind() != AccountingFailure::Kind::refused) throw;
    }
    co_return data;
}

// Adds the four past-due columns as integers. Amounts without a due date and unused credits are
// left out: 100 in d1_30 and 50 in over90 make 150, whatever noDueDate holds.
BigInteger overdueOf(const AgedRow& row) {
    return units(qtext(row.d1_30)) + units(qtext(row.d31_60)) + units(qtext(row.d61_90)) + units(qtext(row.over90));
}

// Points into the SuppliersLoad it was made from, so that load must outlive the row and its lists
// must not change meanwhile.
struct SupplierRow {
    const AgedRow* aged;
    BigInteger overdue;
    // Null both when the list was refused and when it lacks this supplier; termsRead tells the two
    // apart.
    const SupplierTerms* terms;
    bool termsRead;
    // In the bills-due report's order.
    std::vector<const DueBill*> late;
    // The lists overlap: a held bill five days late is in late, held and due, while one that is
    // neither late nor held is in due alone.
    std::vector<const DueBill*> held;
    std::vector<const DueBill*> due;
};

// Makes one row per ageing row, in that order, and looks up the rest by supplier id. A supplier
// with bills or terms but no ageing row is not listed. Call it on the load that will be kept,
// since the rows point into it.
std::vector<SupplierRow> supplierRows(const SuppliersLoad& data) {
    std::map<std::string, const SupplierTerms*> terms;
    if (data.terms) {
        for (const SupplierTerms& supplier : *data.terms) terms.emplace(supplier.id, &supplier);
    }
    std::vector<SupplierRow> rows;
    for (const AgedRow& aged : data.aged.rows) {
        const auto found = terms.find(aged.supplier.id);
        SupplierRow row{.aged = &aged,
                        .overdue = overdueOf(aged),
                        .terms = found == terms.end() ? nullptr : found->second,
                        .termsRead = data.terms.has_value()};
        for (const DueBill& bill : data.due.items) {
            if (bill.supplier.id != aged.supplier.id) continue;
            row.due.push_back(&bill);
            // A bill without daysLate counts as zero days late, and zero is not late.
            if (bill.daysLate.value_or(0) > 0) row.late.push_back(&bill);
            if (bill.holdReason) row.held.push_back(&bill);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Puts the withholding words, if there are some, ahead of the payment days: "SERVICES" with 30
// days gives the services words, a dot, then "terms 30 days". A supplier missing from a list that
// was read gets just "no payment days".
QString termsLine(const SupplierRow& row) {
    if (!row.termsRead) return say(u"Terms need the Suppliers section", u"الشروط تحتاج قسم الموردين");
    QStringList parts;
    const std::optional<std::string> type = row.terms ? row.terms->withholdingType : std::nullopt;
    if (type == "SERVICES" || type == "COMMISSIONS") parts << accounting::withholdingTypeText(type).toLower();
    if (row.terms && row.terms->paymentDays) {
        parts << say(u"terms %1 days", u"مدة السداد %1 يومًا").arg(*row.terms->paymentDays);
    } else {
        parts << say(u"no payment days", u"بلا أيام سداد");
    }
    return parts.join(QStringLiteral(" · "));
}

// The first case that fits wins: late, held, due, without a due date, nothing. Two late bills and
// a held one give "2 past due, on hold (reason) · oldest due" and a day. The front of each list
// stands for the oldest or the next bill, which relies on the report listing earlier due days
// first, as nothing here sorts.
QString dueLine(const SupplierRow& row) {
    // The reason is typed by a user: isolated, it keeps its own direction in a line of the other language.
    const QString reason = row.held.empty() ? QString() : firstStrongIsolate(qtext(row.held.front()->holdReason.value_or("")));
    if (!row.late.empty()) {
        const QString heldPart = row.held.empty() ? QString() : say(u", on hold (", u"، معلقة (") + reason + u')';
        return QString::number(row.late.size()) + say(u" past due", u" متأخرة") + heldPart +
               say(u" · oldest due ", u" · أقدمها استحق ") + shortDay(qtext(row.late.front()->dueDate));
    }
    if (!row.held.empty()) return say(u"on hold (", u"معلقة (") + reason + u')';
    if (!row.due.empty()) return say(u"next due ", u"التالية تستحق ") + shortDay(qtext(row.due.front()->dueDate));
    if (units(qtext(row.aged->noDueDate)) > 0) return say(u"no due date: never overdue", u"بلا تاريخ استحقاق: لا تتأخر");
    return say(u"nothing due in the next 30 days", u"لا شيء يستحق خلال 30 يومًا");
}

struct Chip {
    QString words;
    TvTone tone;
};

// The amount comes from the ageing and the count from the bills-due report, which is read without
// the branch, so the two can differ. An overdue amount with no late bill gives "overdue" without a
// number rather than "0 overdue".
Chip chipOf(const SupplierRow& row) {
    if (row.overdue > 0) {
        const std::size_t late = row.late.size();
        return {late > 0 ? say(u"%1 overdue", u"%1 متأخرة").arg(late) : say(u"overdue", u"متأخرة"), TvTone::error};
    }
    // Needs terms that were read and found. With terms refused or missing, the payment days are
    // unknown and the chip falls through to "Nothing overdue".
    if (row.termsRead && row.terms && !row.terms->paymentDays) return {say(u"No due date", u"بلا استحقاق"), TvTone::neutral};
    return {say(u"Nothing overdue", u"لا متأخرات"), TvTone::ok};
}

// Wrapping at the end of its cell in the table; on one line in a card.
QWidget* chipWidget(const SupplierRow& row, bool wrap) {
    const Chip chip = chipOf(row);
    const QString key = QStringLiteral("supplier-chip-") + qtext(row.aged->supplier.id);
    if (wrap) return expenses::endChip({chip.words, chip.tone}, key);
    auto* widget = new StatusChip(chip.words, chip.tone);
    widget->setObjectName(key);
    return widget;
}

TextView* moneyView(const AccountingScope& scope, const std::string& amount, QFont::Weight weight = QFont::Normal, bool oneLine = false) {
    return accounting::amountCell(money(scope, qtext(amount)), weight, oneLine);
}

// The page under its loader: the controls, the figures and the listed suppliers.
class SuppliersBody : public QWidget {
public:
    struct Setup {
        QString search;
        std::function<void(const QString&)> searched;
        std::optional<std::string> branch;
        std::function<void(const std::optional<std::string>&)> chooseBranch;
    };

    // rows_ is made from data_, not from the data parameter, which has been moved from by then.
    SuppliersBody(const AccountingScope& scope, const AccountingLinks& links, SuppliersLoad data, Setup setup, bool phone)
        : scope_(scope), links_(links), data_(std::move(data)), rows_(supplierRows(data_)), phone_(phone) {
        auto* search = new QLineEdit(setup.search);
        search->setObjectName(QStringLiteral("suppliers-search"));
        search->setPlaceholderText(say(u"Search the suppliers we owe", u"ابحث في الموردين المستحق لهم"));
        search->setMinimumHeight(48);
        wordsDirection(search);
        connect(search, &QLineEdit::textChanged, this, [this, searched = setup.searched](const QString& text) {
            searched(text);
            refilter(text);
        });
        auto* branch = new PickField<std::optional<std::string>>(setup.branch, branchChoices(scope_.workspace().session()),
                                                                 setup.chooseBranch, QStringLiteral("suppliers-branch"));
        // Has to come before refilter, because cards or table fills shownRows_ and creates none_
        // and noneBox_, which refilter uses without a null check.
        QWidget* list = phone_ ? cards() : table();
        std::vector<QWidget*> parts;
        if (phone_) {
            parts = {search, branch, tiles(), list, recordPayment(), newBill()};
        } else {
            parts = {filterRow({{search, 300}, {branch, 240}}, {agedButton(), newBill(), recordPayment()}), tiles(), list};
        }
        banks::holdPage(this, column(parts, phone_ ? 16 : 24));
        refilter(setup.search);
    }

private:
    TvButton* agedButton() {
        return accounting::routeButton(TvButtonKind::secondary, {QStringLiteral("Aged payables"), QStringLiteral("أعمار مستحقات الموردين")},
                                       QStringLiteral("suppliers-aged"), QStringLiteral("/accounting/suppliers/aged"), links_);
    }
    TvButton* newBill() {
        return accounting::routeButton(TvButtonKind::secondary, accounting::newBillWords(), QStringLiteral("suppliers-new-bill"),
                                       QStringLiteral("/accounting/suppliers/bills/new"), links_, scope_.workspace().can("post"));
    }
    TvButton* recordPayment() {
        return accounting::routeButton(TvButtonKind::primary, accounting::recordPaymentWords(), QStringLiteral("suppliers-record-payment"),
                                       QStringLiteral("/accounting/suppliers/pay"), links_, scope_.workspace().can("post"));
    }

    QWidget* tiles() {
        const AgedRow& totals = data_.aged.totals;
        const BigInteger overdue = overdueOf(totals);
        std::vector<QWidget*> tiles{
            accounting::supplierKpi(say(u"We owe suppliers", u"المستحق للموردين"), money(scope_, qtext(totals.total)),
                                    say(u"Aged payables total as of %1", u"إجمالي الذمم الدائنة في %1").arg(accounting::day(qtext(data_.aged.asOf))),
                                    QStringLiteral("suppliers-we-owe"), std::nullopt, phone_),
            accounting::supplierKpi(say(u"Overdue · past the bill due date", u"متأخر · بعد تاريخ استحقاق الفاتورة"),
                                    money(scope_, qtext(moneyText(overdue))),
                                    say(u"Due date = bill date + the supplier's payment days", u"تاريخ الاستحقاق = تاريخ الفاتورة + أيام سداد المورد"),
                                    QStringLiteral("suppliers-overdue"), overdue > 0 ? std::optional(TvTone::warn) : std::nullopt,
                                    phone_)};
        if (!phone_) {
            const std::string start = data_.due.today.empty() ? data_.aged.asOf : data_.due.today;
            // Adding 6 makes a seven-day span with both ends counted, such as the 10th to the
            // 16th. It starts on the bills report's own day, or on the ageing's when that is
            // empty.
            const std::string end = daysAfter(start, 6);
            BigInteger week = 0;
            int bills = 0;
            for (const DueBill& bill : data_.due.items) {
                // Days written as "YYYY-MM-DD" sort as text in calendar order, so comparing
                // strings is enough. A bill due before start is not in this figure. The bills are
                // those of every branch, even when the other tiles follow one branch.
                if (bill.dueDate < start || bill.dueDate > end) continue;
                week += units(qtext(bill.leftToPay));
                ++bills;
            }
            tiles.push_back(accounting::supplierKpi(
                say(u"Due %1 – %2 · %3", u"تستحق %1 – %2 · %3").arg(shortDay(qtext(start)), shortDay(qtext(end)), accounting::billsCount(bills)),
                money(scope_, qtext(moneyText(week))),
                say(u"Open bills on the bills due report", u"الفواتير المفتوحة في تقرير الفواتير المستحقة"),
                QStringLiteral("suppliers-week")));
            const QString basis = data_.aged.basisOf("creditsNotUsed")
                                      ? say(u"Returns and advances less what was used or refunded", u"المرتجعات والدفعات المقدمة ناقص المستخدم والمسترد")
                                      : QString();
            // The sign is turned round: a creditsNotUsed total of -250 is shown as 250. The
            // caption stays empty if the report gives no basis for that column.
            tiles.push_back(accounting::supplierKpi(say(u"Credit notes and advances unused", u"إشعارات دائن ودفعات مقدمة غير مستخدمة"),
                                                    money(scope_, qtext(moneyText(-units(qtext(totals.creditsNotUsed))))), basis,
                                                    QStringLiteral("suppliers-credits")));
        }
        return accounting::supplierKpiRow(tiles, phone_);
    }

    std::function<void()> opener(const SupplierRow& row) {
        return [navigate = links_.navigate, id = qtext(row.aged->supplier.id)] { navigate(QStringLiteral("/accounting/suppliers/s/") + id); };
    }

    // The words in from the card's edges, as the rows' cells are.
    QWidget* noRows() {
        none_ = noteText(noneText(false), QStringLiteral("suppliers-none"));
        noneBox_ = new QWidget;
        auto* padded = new QVBoxLayout(noneBox_);
        padded->setContentsMargins(24, 24, 24, 24);
        padded->addWidget(none_);
        return noneBox_;
    }

    // The list holds the suppliers owed something: a search may find none of them while others are on the books.
    static QString noneText(bool searched) {
        if (searched) {
            return say(u"None of the suppliers we owe matches this search. Suppliers owed nothing are not listed here.",
                       u"لا يطابق هذا البحث أيًا من الموردين المستحق لهم. الموردون غير المستحق لهم شيء لا يظهرون هنا.");
        }
        return say(u"No supplier is owed anything. Bills appear here when a receipt is confirmed or a bill is added.",
                   u"لا مستحقات لأي مورد. تظهر الفواتير هنا عند تأكيد استلام أو إضافة فاتورة.");
    }

    // Every row is made once; a search only shows or hides them.
    void refilter(const QString& search) {
        // Both sides are lowered, so case does not matter, and an empty search matches every name.
        // Searching "ph" keeps "Alpha" and hides "Delta".
        const QString wanted = search.toLower();
        std::size_t listed = 0;
        for (std::size_t at = 0; at < rows_.size(); ++at) {
            const bool shown = qtext(rows_[at].aged->supplier.name).toLower().contains(wanted);
            // rows_ and shownRows_ are matched by position, so both layouts must add exactly one
            // widget per row, in the order of rows_.
            shownRows_[at]->setVisible(shown);
            listed += shown ? 1 : 0;
        }
        // With nothing owed at all, the plain text is used even while a search is typed, since the
        // search hid nobody.
        none_->setText(noneText(!rows_.empty() && !wanted.isEmpty()));
        noneBox_->setVisible(listed == 0);
        // table_ and heading_ are set only by the wide layout and stay null on a phone. The
        // heading counts the rows shown, not all of them.
        if (table_ != nullptr) table_->setVisible(listed > 0);
        if (heading_ != nullptr) {
            heading_->setTitle(counted(listed, {QStringLiteral("1 supplier we owe"), QStringLiteral("%1 suppliers we owe")},
                                       {QStringLiteral("مورد واحد مستحق له"), QStringLiteral("موردان مستحق لهما"),
                                        QStringLiteral("%1 موردين مستحق لهم"), QStringLiteral("%1 موردًا مستحقًا لهم"),
                                        QStringLiteral("%1 مورد مستحق لهم")}));
        }
    }

    QWidget* cards() {
        std::vector<QWidget*> parts;
        for (const SupplierRow& row : rows_) {
            auto* card = new ListItemCard(qtext(row.aged->supplier.name), termsLine(row) + QStringLiteral(" · ") + dueLine(row),
                                          column({moneyView(scope_, row.aged->total, QFont::DemiBold, true), chipWidget(row, false)}, 4));
            card->setObjectName(QStringLiteral("supplier-row-") + qtext(row.aged->supplier.id));
            card->setOnTap(opener(row));
            shownRows_.push_back(card);
            parts.push_back(card);
        }
        parts.push_back(noRows());
        return column(parts, 8);
    }

    QWidget* table() {
        std::vector<TvTableRow> rows;
        for (const SupplierRow& row : rows_) {
            const QString id = qtext(row.aged->supplier.id);
            auto* name = new TextView(qtext(row.aged->supplier.name), {15, QFont::Medium, &ToveraColors::text});
            name->setMaxLines(2);
            auto* bills = new TwoLine(termsLine(row), dueLine(row));
            bills->setObjectName(QStringLiteral("supplier-bills-") + id);
            rows.push_back({.key = QStringLiteral("supplier-row-") + id,
                            .cells = {name, bills, moneyView(scope_, row.aged->total), moneyView(scope_, moneyText(row.overdue)),
                                      chipWidget(row, true)},
                            .onTap = opener(row)});
        }
        table_ = new TvTable({{say(u"Supplier", u"المورد"), 310},
                              {say(u"Bills", u"الفواتير"), 300},
                              {say(u"We owe", u"المستحق"), 160, true},
                              {say(u"Overdue", u"المتأخر"), 160, true},
                              {QString(), 150, true}},
                             std::move(rows), 64);
        // The row descriptions were moved into the table, so the widgets are fetched back by
        // index; rowAt must follow the order in which the rows were given.
        for (int at = 0; at < table_->rowCount(); ++at) shownRows_.push_back(table_->rowAt(at));
        // The panel starts without a title. refilter writes it through heading_, which is looked
        // up inside the finished panel, and skips it if none was found.
        auto* panel = new TitledPanel({.title = QString(), .child = column({table_, noRows()}, 0), .flush = true});
        panel->setObjectName(QStringLiteral("suppliers-list"));
        heading_ = panel->findChild<PanelHeading*>();
        return panel;
    }

    AccountingScope scope_;
    AccountingLinks links_;
    // Must stay declared ahead of rows_: members are built in this order and destroyed in reverse,
    // so the rows never outlive what they point into.
    SuppliersLoad data_;
    std::vector<SupplierRow> rows_;
    bool phone_;
    // The row or card of each supplier, in the report's order.
    std::vector<QWidget*> shownRows_;
    TvTable* table_ = nullptr;
    PanelHeading* heading_ = nullptr;
    TextView* none_ = nullptr;
    QWidget* noneBox_ = nullptr;
};

}  // namespace

SuppliersScreen::SuppliersScreen(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(links) {
    const QPointer<SuppliersScreen> self(this);
    // branch_ is read when the loader calls, not when this is set up, so a reload uses the branch
    // picked last.
    loader_ = accounting::loaded<SuppliersLoad>(
        [self]() -> QCoro::Task<SuppliersLoad> { return readSuppliers(suppliersApiOf(self->scope_), self->branch_); },
        [self](const SuppliersLoad& data, accounting::LoadedBody::Reload) -> QWidget* { return self->body(data); });
    auto* page = new AccountingPage(
        scope_, {.title = ToveraLanguage::tr(accounting::suppliersWords()),
                 .permissions = {"post"},
                 .subtitle = say(u"What we owe each supplier. Bills come from receipts by themselves; add bills for services by hand.",
                                 u"المستحق لكل مورد. الفواتير تأتي من الاستلام تلقائيًا؛ أضف فواتير الخدمات يدويًا."),
                 .titleKey = QStringLiteral("suppliers-title"),
                 .children = {new accounting::SupplierTabs(0, links_), loader_}});
    banks::holdPage(this, page);
}

// The PhoneSwitch callback holds its own copy of data, so crossing the phone width builds a new
// body without reading again. The search is filled in at each build, not in setup, to pick up the
// current text.
QWidget* SuppliersScreen::body(const SuppliersLoad& data) {
    const QPointer<SuppliersScreen> self(this);
    SuppliersBody::Setup setup{
        .searched = [self](const QString& text) { if (self) self->search_ = text; },
        .branch = branch_,
        .chooseBranch = [self](const std::optional<std::string>& branch) {
            if (!self) return;
            // Set before the reload key, since the load reads branch_. The counter gives each pick
            // a new key, "1" and then "2".
            self->branch_ = branch;
            self->loader_->setReloadKey(QString::number(++self->key_));
        }};
    // Drawn again across the phone width, with the search typed so far.
    return new banks::PhoneSwitch([self, data, setup](bool phone) -> QWidget* {
        SuppliersBody::Setup now = setup;
        now.search = self->search_;
        return new SuppliersBody(self->scope_, self->links_, data, std::move(now), phone);
    });
}

}  // namespace tovera
