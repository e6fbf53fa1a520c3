/*
 * Draws the lot discounts page over LotPage: the finder holds the branch, the found lots and the
 * chosen one, and the overrides here turn them into a table, cards and a discount form.
 * renderForm() keeps, replaces or drops the form to match the chosen lot. A press in the form
 * comes back through saved() or failed(), which set saved_ and failure_ so that at most one of
 * them holds, then redraw underForm_. That strip is a single widget which outlives the forms, so
 * it is moved out of the old form before another takes its place.
 */
#include "features/lot_discounts/lot_discounts_screen.h"

#include <QLayout>

#include "features/lot_discounts/lot_discount_form.h"
#include "features/lot_discounts/lot_finder.h"
#include "features/lot_discounts/lot_helpers.h"
#include "features/lot_discounts/press_outcome.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/json_text.h"
#include "protocol/core/members.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/held_slot.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

QString q(const std::string& text) { return QString::fromStdString(text); }

QString batchOf(const Json& lot) {
    const std::optional<std::string> batch = textOrNone(lot, "batch_number");
    return batch ? q(*batch) : QStringLiteral("—");
}

// Falls back to the plain box price when the lot has no percent or the two values do not read, and
// to "No price" when there is no price either. A price of "80.0000" at "12.5" gives "70.0000".
QString priceAfterOf(const Json& lot) {
    const std::optional<std::string> price = textOrNone(lot, "box_selling_price");
    const std::optional<std::string> after = lotPriceAfter(price, textOrNone(lot, "percent"));
    return lotMoney(after ? after : price);
}

// Money takes moneyDirection() instead of the page's direction, so an amount is laid out alike in
// both languages' tables.
TextView* cellText(const QString& text, bool money = false, int lines = 2) {
    TextView* view = isolatedText(text, {.size = 14}, lines);
    if (money) view->setLayoutDirection(moneyDirection());
    return view;
}

// For signal handlers, which cannot await. A QCoro task starts at once and runs on after its Task
// object is dropped; a failed search is not lost by that, as find() stores it in the finder.
void run(QCoro::Task<void> task) { Q_UNUSED(task); }

const Words kSavedLine{QStringLiteral("The branch's Main takes it within seconds once online. Lines already in an open "
                                      "sale keep their price."),
                       QStringLiteral("تأخذه المحطة الرئيسية للفرع خلال ثوانٍ عند الاتصال. السطور الموجودة في بيع مفتوح "
                                      "تبقى بسعرها.")};

}  // namespace

LotDiscountsScreen::LotDiscountsScreen(LotFinder& finder, CloudLotDiscounts lotDiscounts, IdMaker newRequestId,
                                       QWidget* parent)
    : LotPage(finder,
              {.prefix = QStringLiteral("lot-discounts"),
               .rowPrefix = QStringLiteral("lot-discount-"),
               .title = {QStringLiteral("Lot discounts"), QStringLiteral("خصومات التشغيلات")},
               .subtitle = {QStringLiteral("A % off one lot at a branch, for example a lot that expires soon. The other "
                                           "lots of the medicine keep their price. The branch's Main sells at the price "
                                           "after the discount within seconds once online."),
                            QStringLiteral("نسبة خصم على تشغيلة واحدة في فرع، مثل تشغيلة قريبة الانتهاء. باقي تشغيلات "
                                           "الدواء تبقى بسعرها. تبيع المحطة الرئيسية للفرع بالسعر بعد الخصم خلال ثوانٍ "
                                           "عند الاتصال.")},
               .savedLine = kSavedLine,
               .problemText = lotDiscountProblem},
              parent),
      lotDiscounts_(std::move(lotDiscounts)),
      newRequestId_(std::move(newRequestId)) {
    setObjectName(QStringLiteral("lot-discounts-screen"));
    medicinesOff_ = new NoticeBanner(TvTone::warn, QString());
    medicinesOff_->setObjectName(QStringLiteral("lot-discounts-medicines-off"));
    medicinesOff_->hide();
    underForm_ = column({pressOutcome(), medicinesOff_}, 12);
    // The screen owns the strip until a form or the note without a lot takes it in.
    underForm_->setParent(this);
    underForm_->hide();
    // A press that chose another lot, or a search that replaced it, starts it without words.
    connect(&finder, &LotFinder::lotReplaced, this, [this] {
        // The fields alone are cleared, with no redraw: pick() and find() both emit changed()
        // after lotReplaced().
        saved_.reset();
        failure_ = nullptr;
    });
    // Called here and not left to LotPage's constructor, where virtual calls would not yet reach
    // the overrides of this class. The strip has to exist first, since renderForm() uses it.
    build();
    // Not awaited: the page stands without the answer, and readMedicines() adds the notice if one
    // is needed.
    QCoro::Task<void> reading = readMedicines();
}

QCoro::Task<void> LotDiscountsScreen::readMedicines() {
    QPointer<LotDiscountsScreen> self(this);
    // A copy in the coroutine's own frame, so the call does not lean on a member of a screen that
    // may be deleted before the answer comes.
    const CloudLotDiscounts calls = lotDiscounts_;
    std::optional<bool> allowed;
    try {
        QCoro::Task<bool> reading = calls.medicinesDiscounted();
        allowed = co_await std::move(reading);
    } catch (...) {
        // Unknown, the page says nothing of it rather than guess.
        logFailure("lot_discounts_screen", std::current_exception());
    }
    // The screen is checked first, as it may be gone after the wait. A failed read and a "yes"
    // both leave medicinesDiscounted_ unset, so the field is either unset or false, and
    // renderUnderForm() reads unset as no notice.
    if (!self || !allowed || *allowed) co_return;
    self->medicinesDiscounted_ = false;
    // The form stays as it is: a save on its way keeps its outcome to show.
    self->renderUnderForm();
}

// Safe to repeat: it derives everything from failure_, saved_ and medicinesDiscounted_, and sets
// the notice's words anew in the language of the moment. It has to run after a new form is made
// too, since that form has not yet been told about full prices.
void LotDiscountsScreen::renderUnderForm() {
    const bool atFullPrice = !medicinesDiscounted_.value_or(true);
    medicinesOff_->setDetail(L::tr(QStringLiteral("Discounts on medicines are off in Pharmacy configuration. The Main sells "
                                                  "medicines at their full price, whatever their lot's discount; other "
                                                  "products take it."),
                                   QStringLiteral("الخصومات على الأدوية موقوفة في إعدادات الصيدلية. تبيع المحطة الرئيسية "
                                                  "الأدوية بسعرها الكامل مهما كان خصم التشغيلة؛ وتأخذه المنتجات الأخرى.")));
    medicinesOff_->setVisible(atFullPrice);
    if (form_) form_->setMedicinesAtFullPrice(atFullPrice);
    pressOutcome()->tell(failure_, saved_);
    // Comes last because it reads what the lines above showed or hid. isHidden() asks for a
    // widget's own flag; isVisible() would be false for both children while the strip itself is
    // hidden, and the strip could then never come back.
    underForm_->setVisible(!pressOutcome()->isHidden() || !medicinesOff_->isHidden());
}

// Dropping the saved words first keeps an earlier success from standing beside the new failure.
void LotDiscountsScreen::failed(std::exception_ptr failure) {
    saved_.reset();
    failure_ = std::move(failure);
    renderUnderForm();
}

bool LotDiscountsScreen::discountedListing() const {
    return !finder().lastSearch() || finder().lastSearch()->discounted;
}

QString LotDiscountsScreen::listTitle() const {
    return discountedListing() ? L::tr(QStringLiteral("Lots with a discount"), QStringLiteral("التشغيلات المخصومة"))
                               : LotPage::listTitle();
}

// The button is shown, hidden and disabled in renderForm(). showDiscounted_ is a QPointer, so it
// turns null if a layout deletes its button.
QWidget* LotDiscountsScreen::listTrailing() {
    showDiscounted_ = new TvButton(tvButton(TvButtonKind::ghost),
                                   L::tr(QStringLiteral("Show lots with a discount"), QStringLiteral("عرض التشغيلات المخصومة")));
    showDiscounted_->setObjectName(QStringLiteral("lot-discounts-show-discounted"));
    connect(showDiscounted_, &QPushButton::clicked, this, [this] { run(finder().find({.discounted = true})); });
    return showDiscounted_;
}

QString LotDiscountsScreen::emptyNote() const {
    if (discountedListing()) {
        return L::tr(QStringLiteral("No lot at this branch has a discount. Search or scan a box to set one."),
                     QStringLiteral("لا توجد تشغيلة مخصومة في هذا الفرع. ابحث أو امسح علبة لتحديد خصم."));
    }
    return L::tr(QStringLiteral("No lots of this medicine at this branch."),
                 QStringLiteral("لا توجد تشغيلات من هذا الدواء في هذا الفرع."));
}

std::vector<TvColumn> LotDiscountsScreen::columns() const {
    // Beside the lot's panel the table is narrow: a day keeps its month and year on two lines, not cut.
    std::vector<TvColumn> columns{{L::tr(QStringLiteral("Medicine"), QStringLiteral("الدواء")), 160},
                                  {L::tr(QStringLiteral("Batch"), QStringLiteral("التشغيلة")), 100},
                                  {L::tr(QStringLiteral("Expiry"), QStringLiteral("تاريخ الانتهاء")), 180},
                                  {L::tr(QStringLiteral("Box price"), QStringLiteral("سعر العلبة")), 110, true},
                                  {L::tr(QStringLiteral("Discount"), QStringLiteral("الخصم")), 90, true},
                                  {L::tr(QStringLiteral("Price after"), QStringLiteral("السعر بعد الخصم")), 110, true}};
    // cells() adds its seventh cell under the same condition. Change the two together, or the
    // cells no longer line up with their headings.
    if (discountedListing()) columns.push_back({L::tr(QStringLiteral("Set by"), QStringLiteral("بواسطة")), 150});
    return columns;
}

std::vector<QWidget*> LotDiscountsScreen::cells(const Json& lot) const {
    const std::optional<std::string> percent = textOrNone(lot, "percent");
    std::vector<QWidget*> cells{cellText(q(jsonValueText(memberOrNull(lot, "product_name")))), cellText(batchOf(lot)),
                                cellText(lotExpiry(textOrNone(lot, "expiry_date"))),
                                cellText(lotMoney(textOrNone(lot, "box_selling_price")), true),
                                cellText(percent ? q(*percent) + QLatin1Char('%') : QStringLiteral("—")),
                                cellText(priceAfterOf(lot), true)};
    // The seventh cell, matching "Set by" in columns(); a dash stands for a lot without a history
    // entry.
    if (discountedListing()) cells.push_back(cellText(lotSetBy(lot).value_or(QStringLiteral("—"))));
    return cells;
}

QString LotDiscountsScreen::cardLine(const Json& lot) const {
    const QString batch = batchOf(lot);
    const QString expiry = lotExpiry(textOrNone(lot, "expiry_date"));
    // The batch is isolated in the Arabic line, so that its Latin letters and digits keep their
    // order inside right-to-left text.
    return L::tr(QStringLiteral("Batch ") + batch, QStringLiteral("التشغيلة ") + ltrIsolate(batch)) +
           QStringLiteral(" · ") + expiry;
}

// The bold amount is the price after the discount, with the box price and the percent under it.
// For "80.0000" at "12.5" that is 70 in bold over 80 and "12.5% off"; without a percent the bold
// amount is the box price itself, over "No discount".
QWidget* LotDiscountsScreen::cardEnd(const Json& lot) const {
    TextView* after = cellText(priceAfterOf(lot), true, 1);
    after->setTextStyle({.size = 14, .weight = QFont::Bold});
    QString under = L::tr(QStringLiteral("No discount"), QStringLiteral("بدون خصم"));
    if (const std::optional<std::string> percent = textOrNone(lot, "percent")) {
        const QString price = lotMoney(textOrNone(lot, "box_selling_price"));
        under = L::tr(price + QStringLiteral(" · ") + q(*percent) + QStringLiteral("% off"),
                      price + QStringLiteral(" · خصم ") + q(*percent) + QStringLiteral("%"));
    }
    return column({after, noteText(under)}, 2);
}

QWidget* LotDiscountsScreen::formPanel() {
    formHolder_ = new HeldSlot;
    // The slot is new and empty, while form_ may still point to the form of the earlier layout.
    // Forgetting the lot's id makes the next renderForm() build a form for this slot instead of
    // updating the old one.
    formLot_.reset();
    return formHolder_;
}

// Takes the strip back before the form around it goes, as Qt deletes child widgets with their
// parent. It stays hidden until renderUnderForm() shows it in its new place.
void LotDiscountsScreen::parkForm() {
    underForm_->hide();
    underForm_->setParent(this);
}

// Shows the words at once, then repeats the last search so the list carries the new discount. The
// repeat is a refresh, so the list does not turn busy and the finder's notices stay.
QCoro::Task<void> LotDiscountsScreen::saved(Words words) {
    QPointer<LotDiscountsScreen> self(this);
    failure_ = nullptr;
    // Copied, not moved: the search below may emit lotReplaced(), which clears saved_, and the
    // words are then needed a second time.
    saved_ = words;
    renderUnderForm();
    LotFinder& finder = this->finder();
    if (const std::optional<LotDiscountSearch> last = finder.lastSearch()) {
        QCoro::Task<void> refreshing = finder.find(*last, true);
        co_await std::move(refreshing);
        // The lot read again may have left the list, and its form with it: the words stay, under the note.
        if (!self) co_return;
        saved_ = std::move(words);
        renderUnderForm();
    }
}

// Three cases: the same lot keeps its form and gets the fresh row, no lot puts a note in the slot,
// and another lot gets a new form. Each ends in renderUnderForm(), so the strip is right whichever
// way was taken.
void LotDiscountsScreen::renderForm() {
    // Before formPanel() has made a slot, or after a layout deleted it, there is nowhere to put a
    // form.
    if (!formHolder_) return;
    if (showDiscounted_) {
        // No use while that listing is already on screen or no branch is chosen. While the finder
        // is busy, find() would ignore the click, so the button is disabled.
        showDiscounted_->setVisible(!discountedListing() && finder().branchId());
        showDiscounted_->setEnabled(!finder().busy());
    }
    const Json* lot = finder().lot();
    const std::optional<std::string> id =
        lot != nullptr ? std::optional(jsonValueText(memberOrNull(*lot, "branch_batch_stock_id"))) : std::nullopt;
    // Compared by id, not by row, because a refresh brings new rows for the same lot. Keeping the
    // form object matters after a save: the pressed form is still there when its lot is read
    // again.
    if (form_ && id && id == formLot_) {
        form_->setLot(*lot);
        renderUnderForm();
        return;
    }
    formLot_ = id;
    // Has to come before hold() below, while the strip may still sit inside the old form.
    parkForm();
    if (lot == nullptr) {
        // The old form may not be deleted yet; clearing the pointer keeps renderUnderForm() from
        // addressing it.
        form_ = nullptr;
        formHolder_->hold(column({new TextView(L::tr(QStringLiteral("Discount on this lot"), QStringLiteral("الخصم على هذه التشغيلة")),
                                               {.size = 18, .weight = QFont::DemiBold}),
                                  noteText(L::tr(QStringLiteral("Choose a lot to set its discount."),
                                                 QStringLiteral("اختر تشغيلة لتحديد خصمها.")),
                                           QStringLiteral("lot-discounts-no-lot")),
                                  underForm_},
                                 12));
        renderUnderForm();
        return;
    }
    // The callbacks can run after the screen is gone, so they hold a guarded pointer and not
    // `this`.
    QPointer<LotDiscountsScreen> self(this);
    form_ = new LotDiscountForm(
        *lot, lotDiscounts_,
        [self](Words words) -> QCoro::Task<void> {
            // Read self before the co_await only: a capture lives in the lambda object, not in the
            // coroutine's frame, and the lambda may be gone when the coroutine resumes.
            if (!self) co_return;
            QCoro::Task<void> telling = self->saved(std::move(words));
            co_await std::move(telling);
        },
        [self](std::exception_ptr failure) {
            if (self) self->failed(std::move(failure));
        },
        finder().branchName(), false, newRequestId_);
    form_->setObjectName(QStringLiteral("form-") + q(*id));
    // The strip goes in under the new form's buttons before the form is put in the slot; the last
    // line then fills it and tells the form about full prices.
    form_->holdUnderActions(underForm_);
    formHolder_->hold(form_);
    renderUnderForm();
}

}  // namespace tovera
