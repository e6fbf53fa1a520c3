/*
 * Lists the credit notes, as a table or as cards on a phone, above a panel that acts on the one
 * picked: use it on a payment or record a refund. The tab keeps the picked id, so a body made
 * after a reload or a change of layout starts with the same pick. Within a body a pick goes
 * through select(), which marks the row, rewords the panel and sets the buttons, and is then
 * reported to the tab. A refund runs as a coroutine of the tab, which reads the list again only if
 * the dialog's answer asks for it.
 */
#include "features/accounting/suppliers/credit_notes_tab.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/suppliers/credit_note_refund_dialog.h"
#include "features/accounting/suppliers/supplier_tiles.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_api.h"
#include "protocol/accounting/payments.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {
namespace {

using accounting::money;
using expenses::qtext;
using expenses::say;

QString amountText(const AccountingScope& scope, const std::string& amount) {
    return accountingMoney(scope.workspace().currency(), qtext(amount), ToveraLanguage::isArabic());
}

TextView* amountView(const AccountingScope& scope, const std::string& amount, QFont::Weight weight, bool oneLine = false) {
    return accounting::amountCell(amountText(scope, amount), weight, oneLine);
}

TextView* twoLines(const QString& text) {
    auto* view = new TextView(text, {15, QFont::Normal, &ToveraColors::text});
    view->setMaxLines(2);
    return view;
}

// The list of notes and the panel of the one picked. A pick marks its row and
// words the panel anew; nothing is made again.
class NotesBody : public QWidget {
public:
    // selected is more than a starting value: select() keeps it current and chosen() looks it up.
    // The two callbacks lead back to the tab, one to remember the pick and one to open the refund
    // dialog.
    struct Setup {
        std::optional<std::string> selected;
        std::function<void(const std::string&)> picked;
        std::function<void(const CreditNote&)> refund;
    };

    NotesBody(const AccountingScope& scope, const AccountingLinks& links, std::vector<CreditNote> notes, Setup setup, bool phone)
        : scope_(scope), links_(links), notes_(std::move(notes)), setup_(std::move(setup)) {
        // Left empty here, since select() words it before the constructor ends.
        line_ = new TextView({}, {15, QFont::Normal, &ToveraColors::text});
        line_->setObjectName(QStringLiteral("note-selected"));
        use_ = new TvButton(actionStyle(TvButtonKind::primary, 46), say(u"Use on a payment", u"استخدام في دفعة"));
        use_->setObjectName(QStringLiteral("note-use"));
        // The note is looked up at the click, not captured, so the button acts on whatever is
        // picked by then.
        connect(use_, &QPushButton::clicked, this, [this] {
            if (const CreditNote* note = chosen()) {
                // Both ids go into one arg() call, which fills the places in a single pass; in
                // chained calls a "%2" inside the first id would be taken for a place. Supplier s1
                // and note n4 give pay?supplier=s1&note=n4.
                links_.navigate(QStringLiteral("/accounting/suppliers/pay?supplier=%1&note=%2").arg(qtext(note->supplierId), qtext(note->id)));
            }
        });
        refund_ = new TvButton(actionStyle(TvButtonKind::secondary, 46), say(u"Record refund received", u"تسجيل استرداد مستلم"));
        refund_->setObjectName(QStringLiteral("note-refund"));
        connect(refund_, &QPushButton::clicked, this, [this] {
            // The note is passed by reference out of notes_; the tab's refund() takes it by value
            // and so has its own copy before the dialog opens.
            if (const CreditNote* note = chosen()) setup_.refund(*note);
        });
        QWidget* actions = nullptr;
        // A phone stacks the line and both buttons. The wide layout puts the buttons side by side,
        // with a stretch after them that keeps them from spreading.
        if (phone) {
            actions = column({line_, use_, refund_}, 12);
        } else {
            QWidget* buttons = row({refund_, use_}, 12, Qt::AlignVCenter);
            static_cast<QHBoxLayout*>(buttons->layout())->addStretch(1);
            actions = column({line_, buttons}, 12);
        }
        auto* panel = new TitledPanel({.child = actions});
        panel->setObjectName(QStringLiteral("notes-selection"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(column({phone ? cards() : table(), panel}, 20));
        // This must come last: it needs the line and both buttons, and the marks that cards() or
        // table() has just filled in. Run earlier, it would leave the starting row unmarked.
        select(setup_.selected);
    }

private:
    // Each id is wrapped in an optional to compare with the pick, so no pick matches no note. A
    // picked id that is no longer in the list, as can happen after a reload, also gives null. The
    // pointer leads into notes_, which doesn't change after construction.
    const CreditNote* chosen() const {
        const auto found = std::ranges::find(notes_, setup_.selected, [](const CreditNote& note) { return std::optional(note.id); });
        return found == notes_.end() ? nullptr : &*found;
    }

    void select(const std::optional<std::string>& id) {
        // Stored first, because chosen() below reads it. When the constructor calls, id is this
        // very member and the assignment changes nothing.
        setup_.selected = id;
        // Runs over all the marks, so the earlier pick is cleared in the same pass that sets the
        // new one. An empty id equals no note and clears them all.
        for (const auto& [noteId, mark] : marks_) mark(noteId == id);
        const CreditNote* note = chosen();
        if (note == nullptr) {
            line_->setText(say(u"Pick a credit note to use it or record a refund.", u"اختر إشعار دائن لاستخدامه أو تسجيل استرداد."));
        } else {
            const QString left = money(scope_, qtext(note->left));
            line_->setText(ToveraLanguage::tr(QStringLiteral("Selected: ") + qtext(note->number) + QStringLiteral(" · ") + left + QStringLiteral(" left"),
                                              QStringLiteral("المحدد: ") + qtext(note->number) + QStringLiteral(" · متبقٍ ") + left));
        }
        // The null test must stay first, as the next one reads the note. A note that can't be used
        // can still be picked and named in the line; only the buttons stay disabled, as they do
        // for users who may not post.
        const bool usable = note != nullptr && note->usable() && scope_.workspace().can("post");
        use_->setEnabled(usable);
        refund_->setEnabled(usable);
    }

    std::function<void()> picker(const CreditNote& note) {
        // Copies the id, so the handler doesn't depend on the note reference it was made from. The
        // body is updated first and then the tab is told, which only stores the id and starts no
        // reload.
        return [this, id = note.id] {
            select(id);
            setup_.picked(id);
        };
    }

    QWidget* none(bool phone) {
        auto* line = noteText(say(u"No credit note yet. Supplier returns and advances make them.",
                                  u"لا إشعارات دائن بعد. تنشأ من مرتجعات الموردين والدفعات المقدمة."),
                              QStringLiteral("notes-none"));
        // On a wide screen the line sits in a flush panel and needs side margins of its own; among
        // the cards it needs none.
        line->setContentsMargins(phone ? 0 : 24, 12, phone ? 0 : 24, 12);
        return line;
    }

    QWidget* cards() {
        std::vector<QWidget*> parts;
        for (const CreditNote& note : notes_) {
            const accounting::BillStatusWords status = CreditNotesTab::status(note);
            auto* card = new ListItemCard(qtext(note.supplierName), qtext(note.number) + QStringLiteral(" · ") + CreditNotesTab::from(note),
                                          column({amountView(scope_, note.left, QFont::Bold, true), new StatusChip(status.words, status.tone)}, 4));
            card->setObjectName(QStringLiteral("note-row-") + qtext(note.id));
            card->setOnTap(picker(note));
            // The mark holds a bare pointer to its card. Both belong to the same body, and marks
            // are only run from select().
            marks_.emplace_back(note.id, [card](bool selected) { card->setSelected(selected); });
            parts.push_back(card);
        }
        if (notes_.empty()) parts.push_back(none(true));
        return column(parts, 8);
    }

    QWidget* table() {
        std::vector<TvTableRow> rows;
        // Advances are counted along the way for the title; the rest are taken to be supplier
        // returns.
        long long advances = 0;
        for (const CreditNote& note : notes_) {
            advances += note.advance() ? 1 : 0;
            const accounting::BillStatusWords status = CreditNotesTab::status(note);
            // The six cells follow the order of the headings below, so a change to one list must
            // be made in the other too.
            rows.push_back({.key = QStringLiteral("note-row-") + qtext(note.id),
                            .cells = {new TextView(qtext(note.number), {15, QFont::Medium, &ToveraColors::text}), twoLines(qtext(note.supplierName)),
                                      twoLines(CreditNotesTab::from(note)), amountView(scope_, note.amount, QFont::Normal),
                                      amountView(scope_, note.left, QFont::Normal),
                                      expenses::endChip({status.words, status.tone}, QStringLiteral("note-status-") + qtext(note.id))},
                            .onTap = picker(note)});
        }
        auto* table = new TvTable({{say(u"Credit note", u"إشعار الدائن"), 210},
                                   {say(u"Supplier", u"المورد"), 200},
                                   {say(u"From", u"المصدر"), 200},
                                   {say(u"Amount", u"المبلغ"), 130, true},
                                   {say(u"Left", u"المتبقي"), 130, true},
                                   {say(u"Status", u"الحالة"), 230, true}},
                                  std::move(rows));
        // Row views exist only once the table is made, hence a second loop. It pairs rows with
        // notes by position, which holds because one row was added per note in the same order;
        // skipping or sorting rows above would mark the wrong ones.
        for (int at = 0; at < table->rowCount(); ++at) {
            TvTableRowView* shown = table->rowAt(at);
            marks_.emplace_back(notes_[static_cast<std::size_t>(at)].id, [shown](bool selected) { shown->setSelected(selected); });
        }
        // With 7 notes of which 2 are advances, the title counts 5 credit notes and 2 advances.
        const long long returns = static_cast<long long>(notes_.size()) - advances;
        // The sum in the subtitle only explains the column: the figure shown is note.left as it
        // was read, not worked out here. When there are notes, column() is handed a null in place
        // of the empty line and is relied on to pass over it.
        auto* panel = new TitledPanel(
            {.title = ToveraLanguage::tr(QStringLiteral("%1 credit notes and %2 advances").arg(returns).arg(advances),
                                         QStringLiteral("%1 إشعارات دائن و%2 دفعات مقدمة").arg(returns).arg(advances)),
             .subtitle = say(u"Left = amount − used − refunded", u"المتبقي = المبلغ − المستخدم − المسترد"),
             .child = column({table, notes_.empty() ? none(false) : nullptr}, 0),
             .flush = true});
        panel->setObjectName(QStringLiteral("notes-list"));
        return panel;
    }

    AccountingScope scope_;
    AccountingLinks links_;
    std::vector<CreditNote> notes_;
    Setup setup_;
    // How each note's row or card shows it is picked.
    std::vector<std::pair<std::string, std::function<void(bool)>>> marks_;
    TextView* line_;
    TvButton* use_;
    TvButton* refund_;
};

}  // namespace

// An advance with the reference PAY-12 reads "Advance payment PAY-12". Without a reference only
// the leading words remain.
QString CreditNotesTab::from(const CreditNote& note) {
    const QString reference = qtext(note.sourceRef.value_or(""));
    return (note.advance() ? say(u"Advance payment ", u"دفعة مقدمة ") : say(u"Supplier return ", u"مرتجع مورد ")) + reference;
}

// Gives the chip's words and tone for both layouts. The last return has no test of its own, so it
// takes each status not named before it; a new status needs its branch above that line.
accounting::BillStatusWords CreditNotesTab::status(const CreditNote& note) {
    if (note.status == "OPEN") return {say(u"Not used yet", u"لم يُستخدم بعد"), TvTone::info};
    if (note.status == "PARTLY_USED") {
        const QString left = accountingAmount(qtext(note.left));
        return {ToveraLanguage::tr(QStringLiteral("Part used · %1 left").arg(left), QStringLiteral("مستخدم جزئيًا · متبقٍ %1").arg(left)),
                TvTone::info};
    }
    if (note.status == "USED") return {say(u"Used on payments", u"مستخدم في مدفوعات"), TvTone::ok};
    if (note.status == "REFUNDED") {
        // back() on an empty list is undefined, so a refunded note without refund entries gets the
        // plain word. With several refunds, the account of the last in the list is named.
        if (note.refunds.empty()) return {say(u"Refunded", u"مسترد"), TvTone::ok};
        return {say(u"Refunded to ", u"مسترد إلى ") + qtext(note.refunds.back().moneyAccountName), TvTone::ok};
    }
    return {say(u"Reversed · the advance was reversed", u"معكوس · عُكست الدفعة المقدمة"), TvTone::error};
}

CreditNotesTab::CreditNotesTab(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(links) {
    const QPointer<CreditNotesTab> self(this);
    loader_ = accounting::loaded<std::vector<CreditNote>>(
        [self]() -> QCoro::Task<std::vector<CreditNote>> { return suppliersApiOf(self->scope_).creditNotes(); },
        [self](const std::vector<CreditNote>& notes, accounting::LoadedBody::Reload) -> QWidget* {
            // The notes are copied into the builder, so a change between phone and wide layout
            // makes a new body without another fetch.
            return new banks::PhoneSwitch([self, notes](bool phone) -> QWidget* {
                // The pick is read from the tab at each build, which is how it carries over to a
                // new body. The callbacks test the guarded pointer before touching the tab. The
                // refund's task is dropped there: a QCoro task starts at once and runs on without
                // its handle.
                NotesBody::Setup setup{.selected = self->selected_,
                                       .picked = [self](const std::string& id) { if (self) self->selected_ = id; },
                                       .refund = [self](const CreditNote& note) { if (self) static_cast<void>(self->refund(note)); }};
                return new NotesBody(self->scope_, self->links_, notes, std::move(setup), phone);
            });
        });
    auto* page = new AccountingPage(
        scope_, {.title = ToveraLanguage::tr(accounting::suppliersWords()),
                 .permissions = {"post"},
                 .subtitle = say(u"Money suppliers owe back: supplier returns, and advances we paid before a bill. Use them on a payment or record a refund.",
                                 u"أموال يردها الموردون: مرتجعات الموردين والدفعات المقدمة قبل الفاتورة. استخدمها في دفعة أو سجّل استردادًا."),
                 .children = {new accounting::SupplierTabs(3, links_), loader_}});
    banks::holdPage(this, page);
}

// The note is taken by value because the body it came from may be replaced while the dialog is
// open.
QCoro::Task<void> CreditNotesTab::refund(CreditNote note) {
    // Taken before the wait, since the tab may be destroyed while the dialog is open; after it,
    // members may be reached only through this pointer once it has been tested.
    const QPointer<CreditNotesTab> self(this);
    QCoro::Task<bool> asked = accounting::askRefund(this, scope_, std::move(note));
    const bool reload = co_await std::move(asked);
    // Each reload gets a number not used before, which makes the loader fetch again. The picked id
    // isn't cleared, so the refunded note, if still listed, comes back picked with its new amount
    // left.
    if (self && reload) self->loader_->setReloadKey(QString::number(++self->key_));
}

}  // namespace tovera
