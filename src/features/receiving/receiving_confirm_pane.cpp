// The lower half of the receiving screen: the draft lines, the confirm pane
// with its totals, the review and the confirmation.
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "features/receiving/receiving_controller.h"
#include "features/receiving/receiving_line_rules.h"
#include "features/receiving/receiving_page_parts.h"
#include "features/receiving/receiving_screen.h"
#include "features/receiving/receiving_screen_kit.h"
#include "features/receiving/receiving_totals.h"
#include "protocol/core/members.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_table.h"
#include "ui/controls/two_line.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

using receiving::button;
using receiving::column;
using receiving::q;

namespace {

// The dash stands for a value that does not exist, which keeps it apart from a real zero: a
// waiting order line shows "0" as received but this dash as its batch, expiry and cost.
QString none() { return QStringLiteral("—"); }

// In Arabic the number is wrapped as a left-to-right run so the surrounding right-to-left text
// cannot reorder its digits and signs. Callers wrap the two halves of a bonus sum separately,
// leaving the plus sign between them to the paragraph's own direction.
QString arabicNumber(const QString& text) { return ToveraLanguage::isArabic() ? ltrIsolate(text) : text; }

std::optional<QString> expiryOf(const ReceivingLineDraft& line) {
    if (!line.expiry) return std::nullopt;
    return q(*line.expiry);
}

// A maxLines of 0 sets no limit, which the stacked entries use so long details can wrap; the table
// passes 1 or 2 to keep its cells short. An empty key leaves the view without an object name.
TextView* muted13(const QString& text, int maxLines, const QString& key = {}) {
    auto* view = new TextView(text, TvTextStyle{13, QFont::Normal, &ToveraColors::mutedText});
    if (maxLines > 0) view->setMaxLines(maxLines);
    if (!key.isEmpty()) view->setObjectName(key);
    return view;
}

// The product of an order line: by its central product when it has one, else by the pharmacy product.
const Json* productOfOrderLine(const ReceivingView& view, const Json& orderLine) {
    // The central id decides alone once it is present: if the view lists no row for it, the result
    // is null even when the order line also names a pharmacy product. The first matching row wins,
    // and the pointer leads into view.products, so it is good only as long as the view is.
    if (const std::string* central = textMember(orderLine, "product_id")) {
        for (const Json& row : view.products) {
            if (memberIs(row, "product_id", *central)) return &row;
        }
        return nullptr;
    }
    return receiving::product(view, textOrNone(orderLine, "pharmacy_product_id"));
}

// Takes the null that a failed lookup returns and gives an empty name, so callers can pass lookup
// results straight in.
QString productNameOf(const Json* row) { return row ? receiving::productName(*row) : QString(); }

// Dresses a field the screen already holds instead of creating one, which is how typed text
// survives a rebuild of the pane. Qt hides a widget when its parent changes, so show() makes a
// reused field visible again.
QLineEdit* moneyField(QLineEdit* field, const QString& hint, bool enabled) {
    field->setPlaceholderText(hint);
    field->setEnabled(enabled);
    field->show();
    return field;
}

TextView* errorLine(const QString& error, const QString& key) {
    auto* shown = new TextView(error, TvTextStyle{13, QFont::Normal, &ToveraColors::red});
    shown->setObjectName(key);
    return shown;
}

}  // namespace

// The button knows its line by position, not by identity, so it is valid only for the list as it
// stood when the button was built. A locked screen still shows the button, but disabled.
QWidget* ReceivingScreen::removeButton(std::size_t index, bool locked) {
    TvButtonStyle style = tvButton(TvButtonKind::ghost);
    style.paddingStart = 8;
    style.paddingEnd = 8;
    TvButton* remove = button(style, {}, QStringLiteral("receive-remove-") + QString::number(index),
                              [this, index] {
                                  // Guards against a position that no longer exists: a button
                                  // built for index 1 does nothing once the draft has shrunk to
                                  // one line.
                                  if (index >= draftLines_.size()) return;
                                  draftLines_.erase(draftLines_.begin() + static_cast<std::ptrdiff_t>(index));
                                  render();
                              },
                              !locked);
    remove->setLeading(new IconGlyph(QStringLiteral("close"), 20, &ToveraColors::mutedText));
    remove->setToolTip(ToveraLanguage::tr("Remove draft line", "إزالة بند المسودة"));
    // The button has an icon and no text, so the tooltip also serves as the name screen readers
    // announce.
    remove->setAccessibleName(remove->toolTip());
    return remove;
}

// Shows the draft lines first, then the order lines nothing has been received against yet, as
// stacked entries or as a table depending on tableShape_. Both shapes use the same object names,
// so a line can be found by name in either.
QWidget* ReceivingScreen::lines(const ReceivingView& view, const std::vector<Json>& orderLines, bool locked) {
    // Holds pointers into orderLines, which is fine because they are used up before this call
    // returns.
    std::vector<const Json*> waiting;
    for (const Json& line : orderLines) {
        const std::optional<std::string> id = textOrNone(line, "id");
        // One draft line naming the order line is enough to count it as filled, whatever its
        // quantity. With order lines A and B and a draft line for A, only B is listed as waiting.
        // An order line without an id can never be matched, so it stays waiting.
        const bool filled = id && std::any_of(draftLines_.begin(), draftLines_.end(),
                                              [&](const ReceivingLineDraft& draft) { return draft.purchaseOrderLineId == id; });
        if (!filled) waiting.push_back(&line);
    }
    // The hint appears only when there is nothing at all to list; an order with no draft lines yet
    // still shows its waiting lines.
    if (draftLines_.empty() && waiting.empty()) {
        return column({thinDivider(),
                       inset(column({mutedLine(ToveraLanguage::tr("No lines yet. Scan a box or add a line below.",
                                                                  "لا توجد سطور بعد. امسح علبة أو أضف سطرًا أدناه."))}))},
                      16);
    }
    // Searches the view's order lines rather than the orderLines argument. A draft line added
    // without an order, or one whose order line is not in the view, gets the dash. The loop does
    // not stop at a match, so the last one would win if an id appeared twice.
    const auto orderedOf = [&](const ReceivingLineDraft& line) {
        const Json* found = nullptr;
        for (const Json& orderLine : view.orderLines) {
            if (line.purchaseOrderLineId && memberIs(orderLine, "id", *line.purchaseOrderLineId)) found = &orderLine;
        }
        return found ? receiving::ordered(view, *found) : none();
    };
    const auto batchOf = [](const ReceivingLineDraft& line) {
        return line.batchNumber ? q(*line.batchNumber) : ToveraLanguage::tr("No batch", "بدون تشغيلة");
    };
    if (!tableShape_) {
        std::vector<QWidget*> entries{thinDivider()};
        for (std::size_t index = 0; index < draftLines_.size(); ++index) {
            const ReceivingLineDraft& line = draftLines_[index];
            // The parts are joined with dots into one muted text, so an added part needs its own
            // label, as the quantity and cost have. The batch number is isolated as left-to-right,
            // while the words for a missing batch are ordinary translated text and are not.
            QStringList detail{receiving::unitName(receiving::unit(view, line.packagingUnitId)),
                               line.batchNumber ? ltrIsolate(q(*line.batchNumber)) : batchOf(line),
                               expiryWords(expiryOf(line)),
                               ToveraLanguage::tr("Received ", "مستلم ") + receiving::receivedWords(line),
                               ToveraLanguage::tr("Cost ", "التكلفة ") + receiving::costWords(view, line)};
            if (const std::optional<QString> lot = receiving::lotCost(view, line)) detail.push_back(*lot);
            std::vector<QWidget*> text{new TextView(productNameOf(receiving::product(view, line.productId)),
                                                    TvTextStyle{14, QFont::DemiBold}),
                                       mutedLine(receiving::lineNote(line)), muted13(detail.join(QStringLiteral(" · ")), 0)};
            if (const std::optional<QString> basis = receiving::bonusBasis(view, line)) text.push_back(muted13(*basis, 0));
            QWidget* entry = receiving::row({column(text, 2), removeButton(index, locked)}, 8, Qt::AlignTop);
            // Gives the spare width to the text column so the remove button sits at the far edge.
            // The cast relies on receiving::row building a horizontal layout; if that helper
            // changes its layout type, this line must change too.
            static_cast<QHBoxLayout*>(entry->layout())->setStretch(0, 1);
            entry->setObjectName(QStringLiteral("receive-line-") + QString::number(index));
            entries.push_back(inset(entry));
        }
        for (const Json* line : waiting) {
            QWidget* entry = column({new TextView(productNameOf(productOfOrderLine(view, *line)), TvTextStyle{14, QFont::DemiBold}),
                                     mutedLine(receiving::waitingNote(*line)),
                                     muted13(receiving::unitName(receiving::unit(view, textOrNone(*line, "packaging_unit_id"))) +
                                                 QStringLiteral(" · ") + ToveraLanguage::tr("PO line", "سطر الأمر") + u' ' +
                                                 ltrIsolate(receiving::ordered(view, *line)),
                                             0)},
                                    2);
            // Waiting entries are named by order line id, draft entries by position, so the two
            // kinds of name cannot collide.
            entry->setObjectName(QStringLiteral("receive-po-row-") + q(textOrNone(*line, "id").value_or("")));
            entries.push_back(inset(entry));
        }
        return column(entries, 12);
    }
    std::vector<TvColumn> columns{{ToveraLanguage::tr("Medicine", "الدواء"), 228},
                                  {ToveraLanguage::tr("Receiving unit", "وحدة الاستلام"), 136},
                                  {ToveraLanguage::tr("Batch", "التشغيلة"), 120},
                                  {ToveraLanguage::tr("Expiry", "الانتهاء"), 116},
                                  {ToveraLanguage::tr("PO line", "سطر الأمر"), 84, true},
                                  {ToveraLanguage::tr("Received", "مستلم"), 96, true},
                                  {ToveraLanguage::tr("Cost", "التكلفة"), 120, true},
                                  {QString(), 66, true}};
    // Gathered over the draft lines while the rows are built, because the table takes a single
    // size figure for the whole list.
    bool anyBonus = false;
    std::vector<TvTableRow> rows;
    for (std::size_t index = 0; index < draftLines_.size(); ++index) {
        const ReceivingLineDraft& line = draftLines_[index];
        anyBonus = anyBonus || receiving::hasBonus(line);
        std::vector<QWidget*> medicine{new TwoLine(productNameOf(receiving::product(view, line.productId)),
                                                   receiving::lineNote(line))};
        if (const std::optional<QString> basis = receiving::bonusBasis(view, line)) medicine.push_back(muted13(*basis, 2));
        QWidget* receivedCell = numberCell(arabicNumber(displayDecimal(q(line.paidQuantity), 0)));
        if (receiving::hasBonus(line)) {
            // The large number is the received quantity, or the paid one when receiving::received
            // gives no result. Below it the parts are spelled out: 10 paid and 2 free read "10 + 2
            // bonus".
            const QString all = displayDecimal(q(receiving::received(line).value_or(line.paidQuantity)), 0);
            auto* parts = muted13(arabicNumber(displayDecimal(q(line.paidQuantity), 0)) + QStringLiteral(" + ") +
                                      arabicNumber(displayDecimal(q(line.bonusQuantity), 0)) +
                                      ToveraLanguage::tr(" bonus", " بونص"),
                                  1);
            parts->setAlignment(Qt::AlignTrailing);
            receivedCell = column({numberCell(arabicNumber(all)), parts}, 2);
        }
        std::vector<QWidget*> cost{numberCell(receiving::costWords(view, line))};
        if (const std::optional<QString> lot = receiving::lotCost(view, line)) {
            TextView* lotText = muted13(*lot, 2, QStringLiteral("receive-lot-cost"));
            lotText->setAlignment(Qt::AlignTrailing);
            cost.push_back(lotText);
        }
        // The cells must stay in the order of the columns declared above; the last one, the remove
        // button, belongs to the column without a title.
        rows.push_back(TvTableRow{QStringLiteral("receive-line-") + QString::number(index),
                                  {column(medicine, 2),
                                   new TextView(receiving::unitName(receiving::unit(view, line.packagingUnitId)), TvTextStyle{14}),
                                   line.batchNumber ? numberCell(q(*line.batchNumber), false)
                                                    : static_cast<QWidget*>(new TextView(batchOf(line), TvTextStyle{14})),
                                   new TextView(expiryWords(expiryOf(line)), TvTextStyle{14}), numberCell(orderedOf(line)),
                                   receivedCell, column(cost, 2), removeButton(index, locked)}});
    }
    // A waiting row stops one cell short of the columns: there is no draft line behind it, so
    // there is nothing to remove.
    for (const Json* line : waiting) {
        rows.push_back(TvTableRow{
            QStringLiteral("receive-po-row-") + q(textOrNone(*line, "id").value_or("")),
            {new TwoLine(productNameOf(productOfOrderLine(view, *line)), receiving::waitingNote(*line)),
             new TextView(receiving::unitName(receiving::unit(view, textOrNone(*line, "packaging_unit_id"))), TvTextStyle{14}),
             new TextView(none(), TvTextStyle{14}), new TextView(none(), TvTextStyle{14}),
             numberCell(receiving::ordered(view, *line)), numberCell(QStringLiteral("0")), numberCell(none())}});
    }
    // A bonus line stacks a second text under its quantity, so a single such line raises the
    // figure from 60 to 92 for the whole table.
    return new TvTable(std::move(columns), std::move(rows), anyBonus ? 92 : 60);
}

QWidget* ReceivingScreen::confirmPanel(const ReceivingView& view, bool locked, int minHeight) {
    ReceivingController& controller = inputs_.controller;
    // The money fields follow frozen(), while the review area follows the locked argument, so the
    // two can differ within one pane.
    const bool isFrozen = frozen();
    std::vector<QWidget*> parts;
    parts.push_back(new TextView(
        ToveraLanguage::tr("Confirm only goods physically received. Main checks the units, any Recall and the "
                           "purchase-order limits before adding the stock.",
                           "أكد فقط البضاعة المستلمة فعليًا. تتحقق المحطة الرئيسية من الوحدات وأي سحب وحدود أمر الشراء "
                           "قبل إضافة المخزون."),
        TvTextStyle{14, QFont::Normal, &ToveraColors::mutedText}));

    // The same count fills both "Lines" and "New lots", because each draft line is counted as one
    // lot: three lines read "3 received" and 3 new lots.
    const QString count = QString::number(draftLines_.size());
    const receiving::ToneWords status = receiving::mainStatus(controller.pending().has_value(), view.blocked.has_value());
    std::vector<KeyValueRows::Row> facts{
        {ToveraLanguage::tr("Lines", "السطور"),
         new TextView(ToveraLanguage::tr(count + QStringLiteral(" received"), count + QStringLiteral(" مستلمة")),
                      TvTextStyle{})},
        {ToveraLanguage::tr("New lots", "تشغيلات جديدة"), isolatedText(count)}};
    // The row is left out, rather than shown as zero, when the draft is empty or the base units
    // cannot be worked out.
    if (!draftLines_.empty()) {
        if (const std::optional<QString> base = receiving::baseUnits(view, draftLines_)) {
            facts.push_back({ToveraLanguage::tr("Base units", "وحدات أساسية"), isolatedText(*base)});
        }
    }
    auto* chip = new StatusChip(status.words, status.tone);
    chip->setObjectName(QStringLiteral("receive-main-status"));
    facts.push_back({ToveraLanguage::tr("Main status", "حالة المحطة"), chip});
    parts.push_back(new KeyValueRows(std::move(facts), 110, 0));

    QLineEdit* invoice = moneyField(invoiceTotalField_, ToveraLanguage::tr("As printed on the invoice", "كما في الفاتورة"),
                                    !isFrozen);
    // Only the words, sums and the review button follow each keystroke; the fields stay as typed.
    QWidget* invoiceError = typed_.add([this]() -> QWidget* {
        // A null result means there is no error to show. The check reads the field at the moment
        // it runs, so it follows the current text.
        if (!receiving::invoiceTotalBad(invoiceTotalField_->text())) return nullptr;
        return errorLine(ToveraLanguage::tr(
                             "Type an amount with up to 4 decimals, like 1250 or 1250.50, or leave it empty",
                             "اكتب مبلغًا بأربعة أرقام عشرية على الأكثر، مثل 1250 أو 1250.50، أو اتركه فارغًا"),
                         QStringLiteral("receive-invoice-total-error"));
    });
    parts.push_back(column({labeledField(ToveraLanguage::tr("Invoice total (EGP)", "إجمالي الفاتورة (ج.م)"), invoice),
                            invoiceError},
                           4));
    parts.push_back(noteText(ToveraLanguage::tr(
        "Optional. If left empty, the receipt is still saved and the accountant types it later in Accounting (its VAT "
        "is deductible only once it is typed).",
        "اختياري. إذا تُرك فارغًا يُحفظ الاستلام ويكتبه المحاسب لاحقًا في الحسابات (ض.ق.م قابلة للخصم فقط بعد كتابته).")));
    QLineEdit* cash = moneyField(cashPaidField_,
                                 ToveraLanguage::tr("Leave empty when nothing was paid", "اتركه فارغًا إذا لم يُدفع شيء"),
                                 !isFrozen);
    QWidget* cashError = typed_.add([this]() -> QWidget* {
        // The check gets the whole set of typed inputs, including the lines total, not just the
        // cash text.
        const std::optional<QString> error = receiving::cashPaidError(typedInputs());
        return error ? errorLine(*error, QStringLiteral("receive-cash-paid-error")) : nullptr;
    });
    parts.push_back(column({labeledField(ToveraLanguage::tr("Paid in cash now (EGP)", "مدفوع نقدًا الآن (ج.م)"), cash),
                            cashError},
                           4));
    parts.push_back(noteText(ToveraLanguage::tr("Taken from this shift's Cash. The rest of the invoice stays on the "
                                                "supplier's balance.",
                                                "يُخصم من نقدية هذه الوردية. باقي الفاتورة يبقى على رصيد المورد.")));
    parts.push_back(typed_.add([this] { return sums(); }));
    // The lock state is captured by value, so a keystroke rebuilds this area with the lock of the
    // last render; a change of lock reaches it through the next render().
    parts.push_back(typed_.add([this, locked] { return reviewArea(locked); }));

    // Recovery needs a pending receipt and an idle controller. The locked argument is deliberately
    // not part of the condition: a screen locked for other work can still finish or drop the
    // pending receipt.
    const bool canRecover = controller.pending().has_value() && !controller.busy();
    parts.push_back(thinDivider(4));
    parts.push_back(sectionHeading(ToveraLanguage::tr("If a receipt did not finish", "إذا لم يكتمل استلام")));
    parts.push_back(noteText(ToveraLanguage::tr("Finish the saved receipt here before changing anything.",
                                                "أكمل الاستلام المحفوظ هنا قبل تغيير أي شيء.")));
    parts.push_back(button(actionStyle(TvButtonKind::secondary, 44), ToveraLanguage::tr("Finish the receipt", "إكمال الاستلام"),
                           QStringLiteral("receive-recover"),
                           [this] {
                               // A QCoro task starts running when called and carries on after its
                               // handle is gone, so the click handler returns without waiting for
                               // the outcome.
                               QCoro::Task<void> finishing = inputs_.controller.recover();
                               Q_UNUSED(finishing);
                           },
                           canRecover));
    parts.push_back(button(actionStyle(TvButtonKind::secondary, 44),
                           ToveraLanguage::tr("Cancel it if not saved", "إلغاؤه إن لم يُحفظ"), QStringLiteral("receive-discard"),
                           [this] {
                               QCoro::Task<void> dropping = inputs_.controller.discardUncommitted();
                               Q_UNUSED(dropping);
                           },
                           canRecover));
    // The namespace must be spelled out: inside this method the plain name finds the member
    // itself, not the free helper that builds the panel.
    return tovera::confirmPanel(ToveraLanguage::tr("Confirm receipt", "تأكيد الاستلام"), parts, minHeight);
}

// Reads the fields afresh on every call, so the cash error, the review button and review() judge
// by the same rules on current text. The values are positional and must keep the order of
// ReviewInputs.
receiving::ReviewInputs ReceivingScreen::typedInputs() const {
    return {numberField_->text(), invoiceTotalField_->text(), cashPaidField_->text(), receivingLinesTotal(draftLines_)};
}

QWidget* ReceivingScreen::sums() {
    const std::optional<std::string> linesTotal = receivingLinesTotal(draftLines_);
    // Comes back empty when there is nothing to compare, and the difference row is then omitted; a
    // lines total that cannot be computed shows as the dash.
    const std::optional<receiving::ToneWords> difference =
        receiving::invoiceDifference(receiving::invoiceTotal(invoiceTotalField_->text()), linesTotal);
    TextView* total = isolatedText(linesTotal ? displayDecimal(q(*linesTotal)) : none());
    total->setObjectName(QStringLiteral("receive-lines-total"));
    std::vector<KeyValueRows::Row> rows{{ToveraLanguage::tr("Lines total", "إجمالي السطور"), total}};
    if (difference) {
        auto* differenceChip = new StatusChip(difference->words, difference->tone, true);
        differenceChip->setObjectName(QStringLiteral("receive-invoice-difference"));
        rows.push_back({ToveraLanguage::tr("Difference", "الفرق"), differenceChip});
    }
    return column({new KeyValueRows(std::move(rows), 110, 0)}, 12);
}

QWidget* ReceivingScreen::mismatch() {
    const std::optional<receiving::ToneWords> difference = receiving::invoiceDifference(
        receiving::invoiceTotal(invoiceTotalField_->text()), receivingLinesTotal(draftLines_));
    // No banner when there is no difference to report or its tone is ok; reviewArea() leaves out a
    // null. The banner warns but does not disable Confirm.
    if (!difference || difference->tone == TvTone::ok) return nullptr;
    auto* banner = new NoticeBanner(
        TvTone::warn, ToveraLanguage::tr("The invoice total and the lines do not match.", "إجمالي الفاتورة لا يطابق السطور."),
        difference->words + ToveraLanguage::tr(". Check the quantities and costs before confirming.",
                                               ". راجع الكميات والتكاليف قبل التأكيد."));
    banner->setObjectName(QStringLiteral("receive-invoice-mismatch"));
    return banner;
}

// Has two states, switched by reviewing_: the Review button with the reason it is held back, or
// Confirm and Cancel with a possible mismatch warning.
QWidget* ReceivingScreen::reviewArea(bool locked) {
    ReceivingController& controller = inputs_.controller;
    std::vector<QWidget*> actions;
    if (!reviewing_) {
        const std::optional<QString> blocker = receiving::reviewBlocker(typedInputs());
        TvButton* reviewButton = button(actionStyle(TvButtonKind::primary, 48), ToveraLanguage::tr("Review receipt", "مراجعة الاستلام"),
                                        QStringLiteral("receive-review"), [this] { review(); },
                                        !locked && !draftLines_.empty() && !blocker);
        actions.push_back(reviewButton);
        // The reason is shown only when it is what stands in the way; a locked screen or an empty
        // draft disables the button without this note.
        if (!locked && !draftLines_.empty() && blocker) actions.push_back(noteText(*blocker, QStringLiteral("receive-review-blocked")));
    } else {
        actions.push_back(button(actionStyle(TvButtonKind::primary, 48), ToveraLanguage::tr("Confirm receipt", "تأكيد الاستلام"),
                                 QStringLiteral("receive-confirm"),
                                 [this] {
                                     QCoro::Task<void> confirming = confirm();
                                     Q_UNUSED(confirming);
                                 },
                                 !controller.busy()));
        actions.push_back(button(actionStyle(TvButtonKind::ghost, 44), ToveraLanguage::tr("Cancel review", "إلغاء المراجعة"),
                                 QStringLiteral("receive-review-cancel"), [this] { cancelReview(); }));
        // Under the buttons: Confirm takes the place of Review, the press that led here.
        if (QWidget* warning = mismatch()) actions.push_back(warning);
    }
    QWidget* area = column(actions, 8);
    area->setObjectName(QStringLiteral("receive-review-area"));
    // Lets a plain container take the keyboard focus while staying out of the Tab order.
    area->setFocusPolicy(Qt::ClickFocus);
    area->setAccessibleName(QStringLiteral("receive review"));
    return area;
}

void ReceivingScreen::review() {
    // Repeats the button's conditions on the current text and adds the supplier, so review mode is
    // never entered without one.
    if (receiving::reviewBlocker(typedInputs()) || !supplierId_ || draftLines_.empty()) return;
    // Must be set before render(), since reviewArea() chooses its buttons by it. The reveal comes
    // last because rendering replaces the widget it looks up by name.
    reviewing_ = true;
    render();
    // The area takes the keyboard where it stands: scrolled into view, Confirm would leave the pointer.
    reveal(QStringLiteral("receive-review-area"), false);
}

void ReceivingScreen::cancelReview() {
    // Leaves the draft and the typed text alone. The Review button exists only outside review
    // mode, so the flag and the render must come before revealing it.
    reviewing_ = false;
    render();
    reveal(QStringLiteral("receive-review"));
}

QCoro::Task<void> ReceivingScreen::confirm() {
    // Everything is copied out of the screen before the first suspension, so what is sent cannot
    // change while the controller works.
    ReceivingDraft draft;
    draft.invoiceNumber = numberField_->text().trimmed().toStdString();
    draft.supplierId = supplierId_.value_or("");
    draft.lines = draftLines_;
    draft.purchaseOrderId = purchaseOrderId_;
    draft.invoiceTotal = receiving::invoiceTotal(invoiceTotalField_->text());
    draft.cashPaid = receiving::cashPaid(cashPaidField_->text());
    // Review mode ends before the request starts, so any later render shows Review again, whether
    // the receipt succeeded or not.
    reviewing_ = false;
    // The coroutine keeps its own share of the flag, which can therefore still be read if the
    // screen is destroyed during the wait. No member may be touched between the co_await and the
    // check below it.
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<void> confirming = inputs_.controller.confirm(std::move(draft));
    co_await std::move(confirming);
    if (!*alive) co_return;
    // The draft is cleared only when the controller reports neither a pending receipt nor a
    // failure. Otherwise the lines and typed amounts stay, so the user need not enter them again.
    // The supplier and the purchase order are kept in both cases.
    if (!inputs_.controller.pending() && !inputs_.controller.failure()) {
        draftLines_.clear();
        numberField_->clear();
        invoiceTotalField_->clear();
        cashPaidField_->clear();
    }
    render();
}

}  // namespace tovera
