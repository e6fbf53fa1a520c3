/*
 * Shows the form that pays a supplier's bills or records an advance. The choices are loaded first,
 * then one RecordPaymentState holds the draft: controls pass each edit to it, and its two signals
 * bring the form up to date. listChanged rebuilds the rows of bills and credit notes, while
 * changed recomputes the figures and refreshes the totals, messages, posting preview and Save
 * button. A draft is either in bill mode or an advance, and that choice decides which fields and
 * lines appear. Saving opens the page of the saved payment, and an unconfirmed save makes the
 * state reload.
 */
#include "features/accounting/suppliers/record_payment_screen.h"

#include <QCheckBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <map>

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/suppliers/payment_postings.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_api.h"
#include "features/accounting/suppliers/suppliers_parts.h"
#include "protocol/accounting/bills.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_spinner.h"
#include "ui/controls/tv_table.h"
#include "ui/controls/two_line.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"
#include "ui/widget_stacks.h"

namespace tovera {
namespace {

using namespace accounting;

// Turns a sum kept as BigInteger units back into the text that money() and minusMoney() take;
// amountUnits() goes the other way.
QString unitsText(const BigInteger& amount) { return qtext(moneyText(amount)); }

// Bill <n> · due 5 Mar · 3 days late · on hold: <reason>
QString billSubLine(const Bill& bill) {
    // Joins the parts that apply, so a bill that is neither late nor held shows its due date
    // alone. One that is both reads like "due 5 Mar · 3 days late · on hold: wrong price".
    QStringList parts{bill.dueDate ? say("due ", "تستحق ") + shortDay(qtext(*bill.dueDate))
                                   : say("no due date", "بلا استحقاق")};
    // A missing count of overdue days is taken as 0, so it adds no late words.
    if (bill.overdueDays.value_or(0) > 0) parts << lateWords(static_cast<int>(*bill.overdueDays));
    if (bill.onHold) parts << say("on hold: ", "معلقة: ") + qtext(bill.holdReason.value_or(""));
    return parts.join(QStringLiteral(" · "));
}

QString noteTitle(const CreditNote& note) { return say("Credit note ", "إشعار الدائن ") + qtext(note.number); }

// Both kinds of note keep their origin in sourceRef, and advance() decides which words go before
// it. Without a reference the words stand alone.
QString noteSource(const CreditNote& note) {
    const QString ref = qtext(note.sourceRef.value_or(""));
    return note.advance() ? say("Advance payment ", "دفعة مقدمة ") + ref : say("Supplier return ", "مرتجع مورد ") + ref;
}

// "We owe <owed> · overdue <overdue> (2 bills past its due date, 1 on hold)".
QString owedLine(const AccountingScope& scope, const std::vector<Bill>& open) {
    // Takes each bill's outstanding amount. With 100 not yet due, 200 late and 50 late and on
    // hold, the line says 350 owed and 250 overdue, and the bracket counts 2 bills with 1 on hold.
    BigInteger owed = 0;
    BigInteger overdue = 0;
    int late = 0;
    int held = 0;
    for (const Bill& bill : open) {
        owed += amountUnits(bill.outstanding);
        // Bills that are not late stop here, so the count on hold covers late bills alone. A held
        // bill that is not overdue adds to the amount owed and to nothing else.
        if (bill.overdueDays.value_or(0) <= 0) continue;
        overdue += amountUnits(bill.outstanding);
        ++late;
        if (bill.onHold) ++held;
    }
    QString line = say("We owe ", "المستحق ") + money(scope, unitsText(owed)) + say(" · overdue ", " · المتأخر ") +
                   money(scope, unitsText(overdue));
    // With nothing late the bracket is left out, and the line ends with an overdue amount of zero.
    if (late == 0) return line;
    const QString count = ToveraLanguage::isArabic() ? QString::number(late) + QStringLiteral(" فواتير")
                          : late == 1                ? QStringLiteral("1 bill")
                                                     : QString::number(late) + QStringLiteral(" bills");
    line += QStringLiteral(" (") + count + say(" past its due date", " بعد تاريخ استحقاقها");
    if (held > 0) line += say(", ", "، ") + QString::number(held) + say(" on hold", " معلقة");
    return line + QStringLiteral(")");
}

// The text passed in is what the draft holds, and edits go back through the callback. The field
// has no parent yet; the layout it is added to gives it one.
QLineEdit* amountField(const QString& key, const QString& text, int width, std::function<void(const QString&)> edited) {
    auto* field = new QLineEdit(text);
    field->setObjectName(key);
    // At most the given width; a narrow table column may take it down to 96.
    field->setMaximumWidth(width);
    // The width passed in must not be below 96, or the two limits would contradict each other. The
    // callers pass 150 and 140.
    field->setMinimumWidth(96);
    field->setMinimumHeight(40);
    field->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // Digits are typed left to right in Arabic too, so the direction is set here and not inherited
    // from the form.
    field->setLayoutDirection(Qt::LeftToRight);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited fires for typing but not for setText(), so filling a field from the draft does
    // not count as an edit. With the field as context, the connection ends when the field is
    // deleted.
    QObject::connect(field, &QLineEdit::textEdited, field, std::move(edited));
    return field;
}

// The tick is set before the signal is connected. In the other order, drawing a ticked row would
// call back into the state as if the user had just ticked it.
QCheckBox* tickBox(const QString& key, bool ticked, bool enabled, std::function<void(bool)> toggled) {
    auto* box = new QCheckBox;
    box->setObjectName(key);
    box->setChecked(ticked);
    box->setEnabled(enabled);
    QObject::connect(box, &QCheckBox::toggled, box, std::move(toggled));
    return box;
}

// The form of one payment; the list is drawn again when rows or ticks
// change, the figures on every key stroke, and typed fields are never remade
// while typing.
class RecordPaymentForm : public QWidget {
public:
    // The choices are moved into the state, so the code below reads them through
    // state_->choices(). The controls take their first values from the state's draft, which makes
    // the state the first thing to create.
    RecordPaymentForm(const AccountingScope& scope, const AccountingLinks& links, PaymentChoices choices,
                      const PaymentQuery& query, bool phone)
        : scope_(scope), links_(links), phone_(phone),
          state_(new RecordPaymentState(scope, std::move(choices), query, this)) {
        heading_ = new TextView(QString(), {.size = 18, .weight = QFont::DemiBold});
        heading_->setObjectName(QStringLiteral("pay-heading"));
        owed_ = noteText(QString(), QStringLiteral("pay-owed"));

        // The picker shows the name and hands back the id, so two suppliers with the same name
        // remain separate choices.
        PickField<std::string>::Choices suppliers;
        for (const SupplierTerms& supplier : state_->choices().suppliers) suppliers.emplace_back(supplier.id, qtext(supplier.name));
        auto* supplier = new PickField<std::string>(
            state_->draft().supplierId, std::move(suppliers), [this](const std::string& id) { state_->chooseSupplier(id); },
            QStringLiteral("pay-supplier"));
        PickField<std::string>::Choices accounts;
        for (const MoneyAccount& account : state_->choices().accounts) {
            // The label is picked for the language in use when the form is built.
            accounts.emplace_back(account.id, qtext(account.label(ToveraLanguage::isArabic())));
        }
        auto* account = new PickField<std::string>(
            state_->draft().moneyAccountId, std::move(accounts), [this](const std::string& id) { state_->chooseAccount(id); },
            QStringLiteral("pay-account"));
        // Today is read once, when the form is built, and ends the range of days offered. The
        // range starts on 1 January two years back, so a form opened in 2025 goes back to the
        // start of 2023.
        const QDate today = QDate::currentDate();
        auto* date = new settings::DateBox({.label = say("Date", "التاريخ"),
                                            .key = QStringLiteral("pay-date"),
                                            .value = state_->draft().date,
                                            .onPick = [this](const QString& iso) { state_->setDate(iso); },
                                            .first = QDate(today.year() - 2, 1, 1),
                                            .last = today});
        // The names given to markable() are compared with refusedField() in refresh(). They must
        // stay spelled as the state reports them, or the mark under the field would not appear.
        QWidget* supplierField = markable("supplierId", labeledField(say("Supplier", "المورد"), supplier));
        QWidget* accountField = markable("moneyAccountId", labeledField(say("Paid from", "الدفع من"), account));
        QWidget* dateField = markable("date", date);
        QWidget* fields = phone_ ? column({supplierField, accountField, dateField}, 12) : nullptr;
        if (!phone_) {
            fields = new QWidget;
            auto* line = new QHBoxLayout(fields);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(16);
            // Equal stretch gives the three fields the same width. Top alignment keeps them level
            // when a mark appears under one of them and makes that one taller.
            for (QWidget* part : {supplierField, accountField, dateField}) line->addWidget(part, 1, Qt::AlignTop);
        }

        auto* open = new TvButton(actionStyle(TvButtonKind::secondary, 38), say("Open", "فتح"));
        open->setObjectName(QStringLiteral("pay-latest-open"));
        // The latest payment is looked up at the time of the click, because a reload can change it
        // after the button was made.
        connect(open, &QPushButton::clicked, this, [this] {
            if (state_->latest()) links_.navigate(QStringLiteral("/accounting/suppliers/payments/") + qtext(state_->latest()->id));
        });
        // The title is left empty and the detail is filled in by refresh(), which also decides
        // whether the banner shows at all.
        banner_ = new NoticeBanner(TvTone::info, QString(), say("The bills below are read again from the server.",
                                                               "أُعيدت قراءة الفواتير أدناه من الخادم."), open);
        banner_->setDetailKey(QStringLiteral("pay-latest"));
        latestOpen_ = open;

        // This layout is a fixed place in the form whose content is swapped by drawRows(). The
        // rest of the form stays as it is when the list changes.
        rowsLayout_ = new QVBoxLayout;
        rowsLayout_->setContentsMargins(0, 0, 0, 0);
        auto* rows = new QWidget;
        rows->setLayout(rowsLayout_);

        // The advance field is made once and kept outside the rows that are rebuilt, so redrawing
        // the list does not take away its focus or its text.
        advance_ = new QLineEdit;
        advance_->setObjectName(QStringLiteral("pay-advance"));
        advance_->setMinimumHeight(44);
        advance_->setLayoutDirection(Qt::LeftToRight);
        advance_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(advance_, &QLineEdit::textEdited, this, [this](const QString& text) { state_->typeAdvance(text); });
        // The field, its mark and its note sit in one block, so that refresh() can show or hide
        // them together.
        advanceBlock_ = column({markable("amount", labeledField(say("No bill ticked: advance amount", "لم تُختر فاتورة: مبلغ الدفعة المقدمة"), advance_)),
                                noteLine(say("An advance is withheld now, on the whole amount.",
                                            "الدفعة المقدمة يُخصم منها الخصم تحت حساب الضريبة الآن على كامل المبلغ."))},
                               0);

        linesLayout_ = new QVBoxLayout;
        linesLayout_->setContentsMargins(0, 0, 0, 0);
        auto* lines = new QWidget;
        lines->setLayout(linesLayout_);
        // On a wide window the totals are kept to 440 pixels, which keeps each label near its
        // amount.
        if (!phone_) lines->setMaximumWidth(440);
        auto* linesRow = new QWidget;
        auto* linesLine = new QHBoxLayout(linesRow);
        linesLine->setContentsMargins(0, 0, 0, 0);
        // The stretch comes before the totals and pushes them to the trailing side, under the
        // amounts of the rows.
        linesLine->addStretch(1);
        linesLine->addWidget(lines, phone_ ? 1 : 0);

        // The text is empty for now; refresh() fills it from the problem found in the figures and
        // hides the line when there is none.
        problem_ = errorLine(QString(), QStringLiteral("pay-problem"));
        needsAccount_ = noteLine(say("Choose where the money is paid from.", "اختر مصدر الدفع."), QStringLiteral("pay-needs-account"));

        // The pointer turns null when the form is deleted, which the callbacks of the Save button
        // test before they use the form.
        const QPointer<RecordPaymentForm> self(this);
        save_ = new SubmitButton({.label = say("Save payment", "حفظ الدفعة"),
                                  .action = [self]() -> QCoro::Task<void> {
                                      if (!self) co_return;
                                      QCoro::Task<Payment> saving = self->state_->save();
                                      const Payment saved = co_await std::move(saving);
                                      if (self) self->links_.navigate(QStringLiteral("/accounting/suppliers/payments/") + qtext(saved.id));
                                  },
                                  .list = ToveraLanguage::tr(paymentsWords()),
                                  .onUnconfirmed = [self] {
                                      // The returned task is dropped on purpose, as nothing here
                                      // waits for it. The outcome is seen through state_, where
                                      // refresh() reads reloaded() and latest() for the banner.
                                      if (self) static_cast<void>(self->state_->reloadAfterLoss());
                                  },
                                  .key = QStringLiteral("pay-save")});
        auto* cancel = new TvButton(actionStyle(TvButtonKind::secondary), say("Cancel", "إلغاء"));
        cancel->setObjectName(QStringLiteral("pay-cancel"));
        connect(cancel, &QPushButton::clicked, this, [this] { links_.navigate(QStringLiteral("/accounting/suppliers/payments")); });

        // The order here is the order on screen. The banner stands between the fields and the rows
        // because its text speaks of the bills below it.
        auto* form = new ToveraPanel(column({column({heading_, owed_}, 4), fields, banner_, rows, advanceBlock_, linesRow, problem_,
                                             needsAccount_, row({save_, cancel}, 12, Qt::AlignTop)},
                                            16),
                                     EdgeInsets::all(phone_ ? 16 : 24));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (phone_) {
            layout->addWidget(form);
        } else {
            // The posting preview exists on the wide layout alone. On a phone postsLayout_ stays
            // null, and refresh() tests for that.
            postsLayout_ = new QVBoxLayout;
            postsLayout_->setContentsMargins(0, 0, 0, 0);
            auto* posts = new QWidget;
            posts->setLayout(postsLayout_);
            layout->addWidget(panelColumns({{820, form}, {388, new TitledPanel({.title = say("What this posts", "ما يُسجَّل"), .child = posts})}},
                                           true, 0));
        }
        // Connected after the widgets are made, since both slots use them. Signals sent before
        // this point are not heard, so both slots are also called once by hand below to draw the
        // first state.
        connect(state_, &RecordPaymentState::listChanged, this, &RecordPaymentForm::drawRows);
        connect(state_, &RecordPaymentState::changed, this, &RecordPaymentForm::refresh);
        drawRows();
        refresh();
    }

private:
    // A field with the mark shown under it while a refusal names it.
    QWidget* markable(const char* field, QWidget* shown) {
        // Every mark has the same text and starts hidden. It is kept in marks_ under the field's
        // name for refresh() to find, and the returned column, not the bare field, is what belongs
        // in the form.
        TextView* mark = errorLine(say("Check this value.", "راجع هذه القيمة."), QStringLiteral("pay-refused-") + QLatin1String(field));
        mark->hide();
        marks_.emplace(field, mark);
        return column({shown, mark}, 4);
    }

    void drawRows() {
        // setText() moves the cursor to the end, so it is called only when the draft holds
        // something other than what is on screen. While the user types the two are equal and the
        // cursor stays where it is.
        if (advance_->text() != state_->draft().advance) advance_->setText(state_->draft().advance);
        rebuildPage(rowsLayout_, rowsView_, rowsView());
    }

    // The tests run from the strongest state down: a failed read, a read in progress, no supplier,
    // nothing to pay, then the rows. A failure is thus shown even if the draft still holds bills.
    QWidget* rowsView() {
        const PaymentDraft& draft = state_->draft();
        if (state_->failure()) {
            return errorLine(accountingFailureText(*state_->failure(), say("Bills", "الفواتير")), QStringLiteral("pay-load-failure"));
        }
        if (state_->loading()) {
            auto* spinner = new TvSpinner;
            spinner->setObjectName(QStringLiteral("pay-loading"));
            return spinner;
        }
        // An empty widget stands in for the rows, because rebuildPage() is handed a view in each
        // case.
        if (!draft.supplierId) return new QWidget;
        // A supplier without open bills but with a credit note still gets the list, so that the
        // note can be seen.
        if (draft.openBills.empty() && draft.notes.empty()) {
            return noteText(say("This supplier has no open bill. Type an amount below to pay an advance.",
                               "لا فواتير مفتوحة لهذا المورد. اكتب مبلغًا أدناه لدفع دفعة مقدمة."),
                            QStringLiteral("pay-no-bills"));
        }
        return phone_ ? phoneRows() : wideRows();
    }

    // The controls of one row before they are laid out. field is null for an unticked row, and the
    // row builders read that as "not selected".
    struct RowParts {
        QCheckBox* tick;
        QLineEdit* field;
    };

    // A bill is ticked when its id is a key in billAmounts, and the value there is the text as
    // typed. If the map holds one bill with "500.00", that row gets a ticked box and a field with
    // 500.00, and the others get an empty box and no field.
    RowParts billParts(const Bill& bill, int width) {
        const auto typed = state_->draft().billAmounts.find(bill.id);
        const bool ticked = typed != state_->draft().billAmounts.end();
        // The callbacks keep their own copy of the id, since bill refers into the draft's list,
        // which can change while the row is still on screen.
        const std::string id = bill.id;
        // A bill that is not payable() is still listed, but its box is disabled and so cannot be
        // ticked by hand.
        QCheckBox* tick = tickBox(QStringLiteral("pay-bill-") + qtext(id), ticked, bill.payable(),
                                  [this, id](bool on) { state_->tickBill(id, on); });
        // typed->second may be read only when the id was found, so the test on ticked also guards
        // the end iterator.
        QLineEdit* field = ticked ? amountField(QStringLiteral("pay-amount-") + qtext(id), typed->second, width,
                                                [this, id](const QString& text) { state_->typeBill(id, text); })
                                  : nullptr;
        return {tick, field};
    }

    // Works like billParts() on noteAmounts, except that the box is enabled for each note listed.
    RowParts noteParts(const CreditNote& note, int width) {
        const auto typed = state_->draft().noteAmounts.find(note.id);
        const bool ticked = typed != state_->draft().noteAmounts.end();
        const std::string id = note.id;
        QCheckBox* tick = tickBox(QStringLiteral("pay-note-") + qtext(id), ticked, true,
                                  [this, id](bool on) { state_->tickNote(id, on); });
        QLineEdit* field = ticked ? amountField(QStringLiteral("pay-note-amount-") + qtext(id), typed->second, width,
                                                [this, id](const QString& text) { state_->typeNote(id, text); })
                                  : nullptr;
        return {tick, field};
    }

    // Used for amounts the user cannot edit. The direction comes from moneyDirection() and not
    // from the language of the words around it.
    QWidget* endText(const QString& text) {
        auto* view = new TextView(text, {.size = 14});
        view->setTextDirection(moneyDirection());
        view->setAlignment(Qt::AlignTrailing);
        return view;
    }

    QWidget* wideRows() {
        const QString currency = scope_.workspace().currency();
        const bool arabic = ToveraLanguage::isArabic();
        std::vector<TvTableRow> rows;
        // Bills come before credit notes, and each row gives exactly five cells to match the five
        // columns below.
        for (const Bill& bill : state_->draft().openBills) {
            const RowParts parts = billParts(bill, 150);
            rows.push_back({.key = QStringLiteral("pay-row-") + qtext(bill.id),
                            .cells = {parts.tick, new TwoLine(billWord(bill), billSubLine(bill)),
                                      endText(accountingMoney(currency, qtext(bill.total), arabic)),
                                      endText(accountingMoney(currency, qtext(bill.paid), arabic)),
                                      parts.field ? parts.field : new QWidget},
                            .selected = parts.field != nullptr});
        }
        // A note has no amount paid before, so an empty widget fills that column; without it the
        // pay field would move one column over. What is left of the note is shown with a minus, as
        // it lowers the money to pay.
        for (const CreditNote& note : state_->draft().notes) {
            const RowParts parts = noteParts(note, 150);
            rows.push_back({.key = QStringLiteral("pay-row-") + qtext(note.id),
                            .cells = {parts.tick, new TwoLine(noteTitle(note), noteSource(note)),
                                      endText(minusMoney(scope_, qtext(note.left))), new QWidget,
                                      parts.field ? parts.field : new QWidget},
                            .selected = parts.field != nullptr});
        }
        return new TvTable({{QString(), 40},
                            {say("Bill", "الفاتورة"), 300},
                            {say("Total", "الإجمالي"), 160, true},
                            {say("Paid before", "المدفوع سابقًا"), 150, true},
                            {say("Pay now", "ادفع الآن"), 170, true}},
                           std::move(rows), 60);
    }

    // Shared by bills and credit notes. The "Pay now" line is added when the row is ticked, so an
    // unticked card stays one line high plus its second text.
    QWidget* phoneRow(const RowParts& parts, const QString& title, const QString& second, const QString& amount) {
        auto* top = new QWidget;
        auto* line = new QHBoxLayout(top);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(parts.tick, 0, Qt::AlignTop);
        line->addWidget(new TwoLine(title, second), 1);
        line->addWidget(endText(amount), 0, Qt::AlignTop);
        std::vector<QWidget*> card{top};
        if (parts.field) {
            auto* pay = new QWidget;
            auto* payLine = new QHBoxLayout(pay);
            payLine->setContentsMargins(0, 0, 0, 0);
            payLine->addWidget(new TextView(say("Pay now", "ادفع الآن"), {.size = 14, .color = &ToveraColors::mutedText}), 1);
            payLine->addWidget(parts.field);
            card.push_back(pay);
        }
        return new ToveraPanel(column(card, 8), EdgeInsets::all(12), 10);
    }

    QWidget* phoneRows() {
        const QString currency = scope_.workspace().currency();
        std::vector<QWidget*> cards;
        for (const Bill& bill : state_->draft().openBills) {
            // The phone card has room for one amount and shows what is outstanding, where the wide
            // table shows the total and the amount paid before.
            cards.push_back(phoneRow(billParts(bill, 140), billWord(bill), billSubLine(bill),
                                     accountingMoney(currency, qtext(bill.outstanding), ToveraLanguage::isArabic())));
        }
        for (const CreditNote& note : state_->draft().notes) {
            cards.push_back(phoneRow(noteParts(note, 140), noteTitle(note), noteSource(note),
                                     minusMoney(scope_, qtext(note.left))));
        }
        return column(cards, 8);
    }

    // Before an account is chosen money() gives null, and general words are used so that the
    // totals and the posting preview still read as full sentences.
    QString accountLabel() const {
        const MoneyAccount* account = state_->money();
        return account ? qtext(account->label(ToveraLanguage::isArabic())) : say("the money account", "حساب الأموال");
    }

    // Lays out figures that are already worked out and computes nothing itself. By the caption for
    // bills, 1000 chosen, 200 of credit notes and 10 withheld leave 790 of money leaving.
    QWidget* amountLines(const PaymentFigures& figures) {
        const bool billMode = state_->draft().billMode();
        std::vector<QWidget*> lines;
        if (billMode) {
            lines.push_back(amountLine(say("Bills chosen", "الفواتير المختارة"), money(scope_, unitsText(figures.gross)), false,
                                       std::nullopt, QStringLiteral("pay-gross")));
            // The credit note line is left out at zero, and an advance has no such line.
            if (figures.creditUsed > 0) {
                lines.push_back(amountLine(say("Credit note used", "إشعار الدائن المستخدم"),
                                           minusMoney(scope_, unitsText(figures.creditUsed)), false, std::nullopt,
                                           QStringLiteral("pay-credit")));
            }
        } else {
            lines.push_back(amountLine(say("Advance", "دفعة مقدمة"), money(scope_, unitsText(figures.gross)), false, std::nullopt,
                                       QStringLiteral("pay-gross")));
        }
        lines.push_back(amountLine(say("Withholding", "الخصم تحت حساب الضريبة"), minusMoney(scope_, unitsText(figures.preview.withheld)),
                                   false, std::nullopt, QStringLiteral("pay-withheld")));
        lines.push_back(noteText(paymentBasisText(scope_, figures, state_->rules()), QStringLiteral("pay-withholding")));
        lines.push_back(amountLine(say("Money leaving ", "الأموال الخارجة من ") + accountLabel(),
                                   money(scope_, unitsText(figures.moneyLeaving)), true,
                                   billMode ? say("Bills − credit notes − withholding",
                                                 "الفواتير − إشعارات الدائن − الخصم تحت حساب الضريبة")
                                            : say("Advance − withholding · the advance becomes a credit note to use later",
                                                 "الدفعة − الخصم تحت حساب الضريبة · تصبح الدفعة إشعار دائن يُستخدم لاحقًا"),
                                   QStringLiteral("pay-money")));
        // An advance settles no bill, so there is no remaining amount to show for it.
        if (billMode) {
            lines.push_back(amountLine(say("Left to pay on these bills after this", "المتبقي على هذه الفواتير بعد ذلك"),
                                       money(scope_, unitsText(figures.leftAfter)), false,
                                       say("Total − withholding − paid (money and credit notes)",
                                          "الإجمالي − الخصم تحت حساب الضريبة − المدفوع (نقد وإشعارات دائن)"),
                                       QStringLiteral("pay-left-after")));
        }
        return column(lines, 4);
    }

    // Takes the same figures as the totals, so the preview and the totals agree. Until a supplier
    // is chosen the name is an empty string.
    QWidget* postsView(const PaymentFigures& figures) {
        const bool billMode = state_->draft().billMode();
        const SupplierTerms* terms = state_->terms();
        std::vector<QWidget*> parts{postingCards(
            scope_, previewPostings(figures, billMode, terms ? qtext(terms->name) : QString(), accountLabel()))};
        // The credit that does not come from advances comes from supplier returns. With 300 used
        // and 100 of it from advances, 200 remain and the note is shown; with 100 and 100 nothing
        // remains and it is not.
        if (figures.creditUsed - figures.advanceCredit > 0) {
            parts.push_back(noteLine(say("A supplier-return credit note is already on the supplier account: it posts nothing here.",
                                        "إشعار دائن المرتجع مسجل بالفعل على حساب المورد: لا يُسجَّل هنا شيء."),
                                     QStringLiteral("pay-posts-return-note")));
        }
        return column(parts, 8);
    }

    void refresh() {
        const PaymentDraft& draft = state_->draft();
        // The figures are computed once and passed on to each part below, so the totals, the
        // problem text, the Save button and the preview all describe the same moment of the draft.
        const PaymentFigures figures = state_->figures();
        const SupplierTerms* terms = state_->terms();
        heading_->setText(terms ? qtext(terms->name) : say("Choose the supplier", "اختر المورد"));
        owed_->setText(owedLine(scope_, draft.openBills));
        // Without a supplier there are no bills to add up, and the line would claim that nothing
        // is owed.
        owed_->setVisible(draft.supplierId.has_value());
        banner_->setVisible(state_->reloaded());
        // After a reload the banner names the newest payment, so the user can tell whether the
        // unconfirmed save went through before trying again.
        if (const std::optional<Payment>& latest = state_->latest()) {
            banner_->setDetail(say("Latest in Payments: ", "الأحدث في المدفوعات: ") + qtext(latest->number) + QStringLiteral(" · ") +
                               day(qtext(latest->date)) + QStringLiteral(" · ") + money(scope_, qtext(latest->netPaid)));
        } else {
            banner_->setDetail(say("Payments has no payment to this supplier yet.", "لا توجد دفعة لهذا المورد في المدفوعات بعد."));
        }
        latestOpen_->setVisible(state_->latest().has_value());
        // The advance field shows once a supplier is chosen and no bill mode is on. Hiding it does
        // not clear what was typed.
        advanceBlock_->setVisible(!draft.billMode() && draft.supplierId);
        replaceHeld(linesLayout_, linesView_, amountLines(figures));
        problem_->setText(figures.problem.value_or(QString()));
        problem_->setVisible(figures.problem.has_value());
        // The hint needs all three: the payment calls for a money account, none is chosen, and
        // there is a supplier. It stays away from a form that has just been opened.
        needsAccount_->setVisible(needsMoneyAccount(draft, figures) && !draft.moneyAccountId && draft.supplierId);
        // Each mark is set on every refresh, so one shown for an earlier refusal goes away as soon
        // as the state names another field or none.
        for (const auto& [field, mark] : marks_) mark->setVisible(state_->refusedField() == field);
        // Whether saving is allowed is decided by the state from these figures; the form adds no
        // rule of its own.
        save_->button()->setEnabled(state_->canSave(figures));
        if (postsLayout_) replaceHeld(postsLayout_, postsView_, postsView(figures));
    }

    AccountingScope scope_;
    AccountingLinks links_;
    bool phone_;
    // Created with this form as its parent, so Qt deletes it together with the form.
    RecordPaymentState* state_;
    TextView* heading_ = nullptr;
    TextView* owed_ = nullptr;
    NoticeBanner* banner_ = nullptr;
    QWidget* latestOpen_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    // The view now shown in rowsLayout_, passed to rebuildPage() to be replaced. linesView_ and
    // postsView_ play the same part for replaceHeld().
    QWidget* rowsView_ = nullptr;
    QLineEdit* advance_ = nullptr;
    QWidget* advanceBlock_ = nullptr;
    QVBoxLayout* linesLayout_ = nullptr;
    QWidget* linesView_ = nullptr;
    TextView* problem_ = nullptr;
    TextView* needsAccount_ = nullptr;
    SubmitButton* save_ = nullptr;
    // Keyed by the field name that a refusal gives, with the mark to show under that field.
    std::map<std::string, TextView*> marks_;
    QVBoxLayout* postsLayout_ = nullptr;
    QWidget* postsView_ = nullptr;
};

}  // namespace

// The form is built when the choices arrive, after this constructor has returned, so the lambdas
// capture copies and reach the screen through a QPointer.
RecordPaymentScreen::RecordPaymentScreen(const AccountingScope& scope, const AccountingLinks& links, PaymentQuery query,
                                         QWidget* parent)
    : QWidget(parent) {
    const CloudSuppliersApi api = suppliersApiOf(scope);
    const QPointer<RecordPaymentScreen> self(this);
    auto* body = loaded<PaymentChoices>([api]() { return readPaymentChoices(api); },
                                        [scope, links, query, self](const PaymentChoices& choices, LoadedBody::Reload) -> QWidget* {
                                            // phoneLayout() is asked once, when the choices have
                                            // been read, and the form keeps that answer. The form
                                            // gets its own copy of the choices, since it moves
                                            // them on into its state.
                                            return new RecordPaymentForm(scope, links, choices, query, phoneLayout(self.data()));
                                        });
    auto* page = new AccountingPage(
        scope, {.title = ToveraLanguage::tr(recordPaymentWords()),
                .permissions = {"post"},
                .subtitle = say("Pay one or more bills. Withholding is taken off what you pay and owed to the tax authority.",
                               "ادفع فاتورة أو أكثر. يُقتطع الخصم تحت حساب الضريبة مما تدفعه ويُستحق لمصلحة الضرائب."),
                .titleKey = QStringLiteral("pay-title"),
                .children = {body}});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

}  // namespace tovera
