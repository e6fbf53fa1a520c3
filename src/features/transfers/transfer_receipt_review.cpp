// The second half of the transfer receiving page: what was typed turned into
// a reviewed receipt, the confirm panel with its figures and the actions of
// each phase, and the review panel of a prepared receipt.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "features/receiving/receiving_line_rules.h"
#include "features/receiving/receiving_page_parts.h"
#include "features/receiving/receiving_screen_kit.h"
#include "features/transfers/transfer_receiving_controller.h"
#include "features/transfers/transfer_receiving_screen.h"
#include "features/transfers/transfer_receiving_words.h"
#include "main_runtime/catalogue/product_names.h"
#include "main_runtime/catalogue/unit_amounts.h"
#include "protocol/core/members.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/key_value_rows.h"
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

// The figures' labels, and the panel width under which each stands over its value: the panel's narrow column
// at a desk window keeps "Receipt number" and the chips beside it whole.
constexpr int kFigureLabelWidth = 110;
constexpr int kFiguresStackBelow = 340;

// A confirm panel value under its "transfer-" key.
QWidget* keyed(QWidget* value, const char* key) {
    // The typed and the reviewed figures share these keys: "base-units" names the widget
    // "transfer-base-units" in both phases.
    value->setObjectName(QStringLiteral("transfer-") + QLatin1String(key));
    return value;
}

// The pointers lead into `review`, so it must outlive the result. A missing or non-array list
// gives an empty result, and entries that are not objects are skipped: an object, a null and an
// object give two pointers.
std::vector<const Json*> allocationsOf(const Json& review) {
    std::vector<const Json*> found;
    const Json& list = memberOrNull(review, "allocations");
    if (!list.is_array()) return found;
    for (const Json& allocation : list) {
        if (allocation.is_object()) found.push_back(&allocation);
    }
    return found;
}

// What an allocation's row says besides its name: its unit, a new product's price, a quarantine.
QString noteOf(const Json& allocation) {
    // Absent parts leave no separator behind, and an allocation with none of them gives an empty
    // string, which reviewedMedicine takes as the sign to draw the name alone.
    QStringList parts;
    if (const std::optional<TransferUnit> unit = TransferUnit::of(allocation)) parts.push_back(q(unit->label()));
    if (const std::string* price = textMember(allocation, "box_price")) {
        parts.push_back(ToveraLanguage::tr("First-item BOX selling price", "سعر بيع العلبة للصنف الجديد") +
                        QStringLiteral(": ") + displayDecimal(q(*price)));
    }
    if (memberIsTrue(allocation, "quarantined")) {
        parts.push_back(ToveraLanguage::tr("Recalled batch: received stock will be quarantined.",
                                           "دفعة مستدعاة: سيتم عزل المخزون المستلم."));
    }
    return parts.join(QStringLiteral(" · "));
}

QString quantityOf(const Json& allocation) {
    const Json& quantity = memberOrNull(allocation, "quantity");
    // The review holds quantities in base units. With a readable unit the figure is turned back
    // into that unit; otherwise the base quantity itself is shown.
    if (const std::optional<TransferUnit> unit = TransferUnit::of(allocation)) return q(unit->fromBase(quantity));
    return transfer_receiving::amount(quantity);
}

}  // namespace

// Builds the draft from the fields as they stand now and hands it to the controller. A missing
// number or an unreadable quantity sets its mark, draws the page again and returns before the
// controller is called, so no half-read draft leaves this method.
QCoro::Task<void> TransferReceivingScreen::review() {
    const QString number = trimmedText(receiptNumberField_->text());
    if (number.isEmpty()) {
        receiptNumberMissing_ = true;
        render();
        co_return;
    }
    TransferReceivingDraft draft;
    draft.number = number.toStdString();
    for (const auto& [lineId, field] : portionFields_) {
        const QString typed = trimmedText(field->text());
        // A blank field means the line is not part of this receipt; it is left out rather than
        // sent as zero.
        if (typed.isEmpty()) continue;
        const std::optional<std::string> base = transfer_receiving::baseQuantity(unitOf(lineId), typed);
        // The first unreadable quantity ends the whole review. Portions already collected go with
        // the local draft, and the typed text stays in the fields to be corrected.
        if (!base) {
            badQuantity_ = true;
            render();
            co_return;
        }
        draft.portions.emplace_back(lineId, *base);
    }
    badQuantity_ = false;
    // Unlike the portions, a price is passed on for each price field, blank ones included.
    for (const auto& [productId, field] : priceFields_) {
        draft.boxPrices.emplace_back(productId, typedDecimal(field->text().toStdString()));
    }
    // Draws the page without the bad-quantity mark of an earlier attempt before the controller
    // starts its work.
    render();
    QCoro::Task<void> reviewing = inputs_.controller.review(std::move(draft));
    co_await std::move(reviewing);
}

// Computes the figures from the raw field text on each call and changes no state of the screen, so
// it can run at each keystroke. Unreadable text here sets a local flag and not badQuantity_; the
// visible mark is left to review().
std::vector<KeyValueRows::Row> TransferReceivingScreen::typedFigures() {
    std::vector<KeyValueRows::Row> rows;
    const QString number = trimmedText(receiptNumberField_->text());
    if (!number.isEmpty()) rows.push_back({ToveraLanguage::tr("Receipt number", "رقم الإيصال"), keyed(isolatedText(number), "receipt-number")});
    int converted = 0;
    bool invalid = false;
    // BigInteger keeps the sum exact however many digits are typed, where a fixed-width integer
    // could overflow.
    BigInteger sum = 0;
    for (const auto& [lineId, field] : portionFields_) {
        const QString typed = trimmedText(field->text());
        if (typed.isEmpty()) continue;
        const std::optional<std::string> base = transfer_receiving::baseQuantity(unitOf(lineId), typed);
        // Two conversions must succeed: the typed text into base units, then that text into a
        // number. Failure of either marks the figures invalid, but the loop goes on so that the
        // remaining good lines are still counted.
        const std::optional<BigInteger> read = base ? transfer_receiving::units(Json(*base)) : std::nullopt;
        if (!read) {
            invalid = true;
            continue;
        }
        ++converted;
        sum += *read;
    }
    rows.push_back({ToveraLanguage::tr("Lines received", "السطور المستلمة"),
                    keyed(isolatedText(QString::number(converted)), "lines-received")});
    const std::optional<TransferReceivingView>& view = inputs_.controller.view();
    // One unreadable line hides both totals, since a sum without it would mislead. With three
    // lines typed and one unreadable, "Lines received" shows 2 and no base units or remainder
    // appear.
    if (!invalid && converted > 0 && view) {
        BigInteger remaining = 0;
        for (const Json& line : view->lines) {
            // Sums what is still open over all lines of the transfer, not just those typed into. A
            // line whose remaining quantity cannot be read counts as 0.
            remaining += transfer_receiving::units(memberOrNull(line, "remaining_quantity")).value_or(0);
        }
        rows.push_back({ToveraLanguage::tr("Base units", "وحدات أساسية"), keyed(isolatedText(receiving::quanta(sum)), "base-units")});
        // With 50 base units open over the transfer and lines typed that convert to 20 and 3, the
        // sum is 23 and the remainder reads 27.
        const QString left = receiving::quanta(remaining - sum);
        rows.push_back({ToveraLanguage::tr("Remainder", "المتبقي"),
                        keyed(new TextView(ToveraLanguage::tr(left + QStringLiteral(" after this receipt"),
                                                              ltrIsolate(left) + QStringLiteral(" بعد هذا الاستلام")),
                                           TvTextStyle{}),
                              "remainder")});
    }
    return rows;
}

// Takes its figures from the prepared receipt and not from the fields, so they show what
// confirming will carry out even if the typed text differs.
std::vector<KeyValueRows::Row> TransferReceivingScreen::reviewedFigures(const Json& review) {
    const std::vector<const Json*> allocations = allocationsOf(review);
    std::vector<KeyValueRows::Row> rows{
        {ToveraLanguage::tr("Receipt number", "رقم الإيصال"),
         keyed(isolatedText(q(textOrNone(review, "number").value_or(""))), "receipt-number")},
        {ToveraLanguage::tr("Lines received", "السطور المستلمة"),
         keyed(isolatedText(QString::number(allocations.size())), "lines-received")}};
    BigInteger sum = 0;
    // Starts false for an empty list, so a review without allocations shows 0 lines and no base
    // units. One unreadable quantity also turns it false for good: 20 and 3 give 23, but 20 and an
    // unreadable one give no total.
    bool read = !allocations.empty();
    for (const Json* allocation : allocations) {
        const std::optional<BigInteger> quantity = transfer_receiving::units(memberOrNull(*allocation, "quantity"));
        read = read && quantity.has_value();
        if (quantity) sum += *quantity;
    }
    if (read) rows.push_back({ToveraLanguage::tr("Base units", "وحدات أساسية"), keyed(isolatedText(receiving::quanta(sum)), "base-units")});
    return rows;
}

// Stacks the figures, the actions of the current phase and the reload button. Typed figures show
// while no receipt is pending, reviewed ones once it is; a pending receipt without `review` shows
// neither, though the main status still appears when there is a view.
QWidget* TransferReceivingScreen::confirmPanel(const std::optional<Json>& review, bool isLocked, int height) {
    const TransferReceivingController& controller = inputs_.controller;
    const std::optional<TransferReceivingView>& view = controller.view();
    std::vector<QWidget*> parts;
    // The figures of what is being typed follow each keystroke in place.
    if (!controller.pending()) parts.push_back(typed_.add([this] { return new KeyValueRows(typedFigures(), kFigureLabelWidth, kFiguresStackBelow); }));
    std::vector<KeyValueRows::Row> rows;
    if (controller.pending() && review) rows = reviewedFigures(*review);
    if (view) {
        auto* chip = view->blocked ? new StatusChip(ToveraLanguage::tr("Blocked", "محظورة"), TvTone::error)
                                   : new StatusChip(ToveraLanguage::tr("Ready", "جاهزة"), TvTone::ok);
        chip->setObjectName(QStringLiteral("transfer-main-status"));
        // The stretch after the chip takes up the spare width, so the chip keeps its own size
        // instead of filling the value column.
        auto* holder = new QWidget;
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(chip);
        line->addStretch();
        rows.push_back({ToveraLanguage::tr("Main status", "حالة المحطة"), holder});
    }
    // With no pending receipt and no view there is nothing to list, and an empty block of rows
    // would still take a place in the panel.
    if (!rows.empty()) parts.push_back(new KeyValueRows(std::move(rows), kFigureLabelWidth, kFiguresStackBelow));
    parts.push_back(column(actions(isLocked), 12));
    parts.push_back(thinDivider(4));
    parts.push_back(noteText(ToveraLanguage::tr(
        "Each receipt pairs with the original warehouse movement so both sides stay equal after sync.",
        "كل استلام يقترن بحركة المخزن الأصلية ليبقى الطرفان متساويين بعد المزامنة.")));
    // Enabled when the controller is idle and its state is not loaded. load() clears the loaded
    // flag at its start and sets it again at its end, so the button opens after a failed load.
    parts.push_back(button(actionStyle(TvButtonKind::secondary, 44, 14), ToveraLanguage::tr("Check again", "تحقق مجددًا"),
                           QStringLiteral("transfer-reload-recovery"),
                           [this] {
                               // A QCoro task starts when called and runs on after its handle is
                               // dropped, so leaving this handler does not stop the load. A
                               // failure inside is kept by the controller as its error.
                               QCoro::Task<void> loading = inputs_.controller.load();
                               Q_UNUSED(loading);
                           },
                           !controller.busy() && !controller.loaded()));
    // Qualified because the member of the same name hides the free function here.
    return tovera::confirmPanel(ToveraLanguage::tr("Review receipt", "مراجعة الاستلام"), parts, height);
}

// Chooses the controls by the controller's state: nothing pending offers the review, the review
// phase offers confirm and back, and any other pending phase offers to finish the receipt.
// `isLocked` bears on the first case alone; the others go by `ready`.
std::vector<QWidget*> TransferReceivingScreen::actions(bool isLocked) {
    TransferReceivingController& controller = inputs_.controller;
    const bool ready = !controller.busy() && controller.loaded();
    const auto run = [&controller](QCoro::Task<void> (TransferReceivingController::*step)()) {
        // The handler runs on a press, long after this method has returned, so it holds a copied
        // pointer to the controller and not a reference to a local.
        return [controller = &controller, step] {
            QCoro::Task<void> running = (controller->*step)();
            Q_UNUSED(running);
        };
    };
    if (!controller.pending()) {
        const std::optional<TransferReceivingView>& view = controller.view();
        // This button calls the screen's own review() and not the controller's, because the fields
        // must first be turned into a draft.
        return {button(actionStyle(TvButtonKind::primary, 52, 15), ToveraLanguage::tr("Review receipt", "مراجعة الاستلام"),
                       QStringLiteral("transfer-review"),
                       [this] {
                           QCoro::Task<void> reviewing = review();
                           Q_UNUSED(reviewing);
                       },
                       !isLocked && view && !view->blocked)};
    }
    if (controller.phase() == TransferReceivingController::kReview) {
        const QString words = ToveraLanguage::tr("These quantities have physically arrived at this branch.",
                                                 "وصلت هذه الكميات فعليًا إلى هذا الفرع.");
        // The box is kept across drawings, so it is first taken back from the previous one.
        // setParent() hides a widget, which is why show() follows below.
        arrivedBox_->setParent(this);
        arrivedBox_->setAccessibleName(words);
        arrivedBox_->setEnabled(ready);
        {
            // setChecked() emits signals when the state changes. Blocking them keeps a redraw from
            // passing for a tick by the user; arrived_ stays the source of the state.
            const QSignalBlocker quiet(arrivedBox_);
            arrivedBox_->setChecked(arrived_);
        }
        arrivedBox_->show();
        auto* tick = new QWidget;
        auto* line = new QHBoxLayout(tick);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(arrivedBox_, 0, Qt::AlignTop);
        line->addWidget(new TextView(words, TvTextStyle{14}), 1);
        return {tick,
                button(actionStyle(TvButtonKind::primary, 52, 15), ToveraLanguage::tr("Confirm receipt", "تأكيد الاستلام"),
                       QStringLiteral("transfer-confirm"), run(&TransferReceivingController::confirm), ready && arrived_),
                button(actionStyle(TvButtonKind::ghost, 44, 14), ToveraLanguage::tr("Back to details", "العودة للتفاصيل"),
                       QStringLiteral("transfer-cancel-review"), run(&TransferReceivingController::cancelReview), ready)};
    }
    // Also drawn while a confirmed receipt is still being carried out, because the controller
    // enters the executing phase before its work starts. It is busy then, so `ready` is false and
    // the button is disabled.
    return {new TextView(ToveraLanguage::tr("This receipt did not finish. Finish it before starting another.",
                                            "لم يكتمل هذا الاستلام. أكمله قبل بدء استلام آخر."),
                         TvTextStyle{14}),
            button(actionStyle(TvButtonKind::primary, 52, 15), ToveraLanguage::tr("Finish the receipt", "إكمال الاستلام"),
                   QStringLiteral("transfer-recover"), run(&TransferReceivingController::recover), ready)};
}

// Works without a review too: the subtitle stays empty and no allocations are listed, but the
// history still follows.
QWidget* TransferReceivingScreen::reviewPanel(const std::optional<Json>& review, int height) {
    using transfer_receiving::branch;
    QString subtitle;
    if (review) {
        // Arabic reads from right to left, so the arrow is turned to keep pointing from the source
        // to the destination.
        const QString arrow = ToveraLanguage::isArabic() ? QStringLiteral(" ← ") : QStringLiteral(" → ");
        subtitle = branch(textOrNone(*review, "source").value_or(""), false) + arrow +
                   branch(textOrNone(*review, "destination").value_or(""), true);
    }
    const std::vector<const Json*> allocations = review ? allocationsOf(*review) : std::vector<const Json*>{};
    return linesPanel(ToveraLanguage::tr("Review transfer receipt", "مراجعة استلام التحويل"), subtitle,
                      {tableShape_ ? reviewTable(allocations) : reviewCards(allocations), inset(history())}, height);
}

QWidget* TransferReceivingScreen::reviewedMedicine(const Json& allocation) const {
    const QString name = q(productRowName(&allocation, ToveraLanguage::isArabic()));
    const QString note = noteOf(allocation);
    // A quarantined allocation does not fall through to the plain name below, since noteOf adds
    // its recall sentence under the same flag that picks the warning tone here.
    if (!note.isEmpty()) {
        return new TwoLine(name, note, memberIsTrue(allocation, "quarantined") ? std::optional(TvTone::warn) : std::nullopt);
    }
    return new TextView(name, TvTextStyle{15, QFont::DemiBold});
}

QWidget* TransferReceivingScreen::reviewTable(const std::vector<const Json*>& allocations) {
    std::vector<TvColumn> columns{{ToveraLanguage::tr("Medicine", "الدواء"), 380},
                                  {ToveraLanguage::tr("Batch", "التشغيلة"), 150},
                                  {ToveraLanguage::tr("Cost / expiry", "التكلفة / الانتهاء"), 230},
                                  {ToveraLanguage::tr("Receive now", "استلم الآن"), 200, true}};
    std::vector<TvTableRow> rows;
    for (std::size_t at = 0; at < allocations.size(); ++at) {
        const Json& allocation = *allocations[at];
        const std::string* batch = textMember(allocation, "batch");
        // The row key is the position in the list, as in reviewCards, so "transfer-review-row-0"
        // is the first allocation in either shape.
        rows.push_back(TvTableRow{
            QStringLiteral("transfer-review-row-") + QString::number(at),
            {reviewedMedicine(allocation),
             batch != nullptr ? numberCell(q(*batch), false)
                              : static_cast<QWidget*>(new TextView(ToveraLanguage::tr("No batch", "بدون تشغيلة"), TvTextStyle{14})),
             new TextView(transfer_receiving::costExpiry(memberOrNull(allocation, "cost"), memberOrNull(allocation, "expiry")),
                          TvTextStyle{14}),
             numberCell(quantityOf(allocation))}});
    }
    return new TvTable(std::move(columns), std::move(rows), 64);
}

QWidget* TransferReceivingScreen::reviewCards(const std::vector<const Json*>& allocations) {
    // The narrow shape of reviewTable: the same medicine, batch, cost with expiry and quantity,
    // stacked per allocation. Without allocations the divider stands alone.
    std::vector<QWidget*> entries{thinDivider()};
    for (std::size_t at = 0; at < allocations.size(); ++at) {
        const Json& allocation = *allocations[at];
        const std::string* batch = textMember(allocation, "batch");
        QWidget* entry = column(
            {reviewedMedicine(allocation),
             transfer_receiving::raw(batch != nullptr ? q(*batch) : ToveraLanguage::tr("No batch", "بدون تشغيلة")),
             mutedLine(transfer_receiving::costExpiry(memberOrNull(allocation, "cost"), memberOrNull(allocation, "expiry"))),
             mutedLine(ToveraLanguage::tr("Receive now", "استلم الآن") + u' ' +
                       ltrIsolate(quantityOf(allocation)))},
            6);
        entry->setObjectName(QStringLiteral("transfer-review-row-") + QString::number(at));
        entries.push_back(inset(entry));
    }
    return column(entries, 16);
}

}  // namespace tovera
