/*
 * Shows the page for changing one lot's box price: it gives the shared lot page its words,
 * columns, cells and cards, and draws the form beside them. Typing goes to the controller, whose
 * changed signal comes back to renderForm(). The price, note, reason and save widgets are made
 * once and moved into each newly drawn form, so parkForm() must take them back before the old form
 * is replaced. The form is redrawn only when the finder's list version changes; otherwise its
 * state is updated in place.
 */
#include "features/pricing/lot_prices_screen.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "features/lot_discounts/lot_helpers.h"
#include "features/lot_discounts/press_outcome.h"
#include "features/pricing/lot_prices_controller.h"
#include "protocol/core/json_text.h"
#include "protocol/core/members.h"
#include "ui/currency_label.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/unit_words.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/held_slot.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr int kReasonLength = 500;

QString q(const std::string& text) { return QString::fromStdString(text); }
QString member(const Json& lot, const char* key) { return q(jsonValueText(memberOrNull(lot, key))); }
QString batchOf(const Json& lot) { return member(lot, "batch_number"); }
QString priceOf(const Json& lot) { return lotMoney(textOrNone(lot, "box_selling_price")); }
QString expiryOf(const Json& lot) { return lotExpiry(textOrNone(lot, "expiry_date")); }

// The unit is optional in the lot's data; without a base_unit_name the count is worded with none
// given.
QString availableOf(const Json& lot) {
    const std::optional<std::string> unit = textOrNone(lot, "base_unit_name");
    return availableCount(displayDecimal(member(lot, "available_base_quantity"), 0), L::isArabic(),
                          unit ? std::optional<QString>(q(*unit)) : std::nullopt);
}

// The batch is isolated inside the Arabic sentence, so that a batch such as AB-12 keeps its
// left-to-right order within right-to-left text.
QString batchWords(const QString& batch) {
    return L::tr(QStringLiteral("Batch ") + batch, QStringLiteral("التشغيلة ") + ltrIsolate(batch));
}

TextView* cellText(const QString& text, bool money = false) {
    TextView* view = isolatedText(text, {.size = 14}, 2);
    if (money) view->setLayoutDirection(moneyDirection());
    return view;
}

QLineEdit* field(const QString& key, QWidget* parent) {
    auto* line = new QLineEdit(parent);
    line->setObjectName(key);
    line->setMinimumHeight(44);
    return line;
}

}  // namespace

LotPricesScreen::LotPricesScreen(LotPricesController& controller, QWidget* parent)
    : LotPage(controller.finder(),
              {.prefix = QStringLiteral("lot-prices"),
               .rowPrefix = QStringLiteral("lot-price-"),
               .title = {QStringLiteral("Change Lot prices"), QStringLiteral("تغيير أسعار التشغيلات")},
               .subtitle = {QStringLiteral("Change the box selling price of one lot at a branch. The other lots of the "
                                           "medicine keep their price. The branch's Main sells at the new price within "
                                           "seconds once online."),
                            QStringLiteral("غيّر سعر بيع العلبة لتشغيلة واحدة في فرع. تحتفظ تشغيلات الدواء الأخرى "
                                           "بأسعارها. تبيع المحطة الرئيسية للفرع بالسعر الجديد خلال ثوانٍ عند اتصالها.")},
               .savedLine = {QStringLiteral("The branch's Main takes the new price within seconds once online. Lines "
                                            "already in an open sale keep the price they were added at."),
                             QStringLiteral("تأخذ المحطة الرئيسية للفرع السعر الجديد خلال ثوانٍ عند اتصالها. البنود "
                                            "الموجودة في بيع مفتوح تحتفظ بالسعر الذي أضيفت به.")},
               .problemText = lotPriceProblem},
              parent),
      controller_(controller) {
    setObjectName(QStringLiteral("lot-prices-screen"));
    price_ = field(QStringLiteral("lot-price-new"), this);
    // Digits and the decimal point are typed left to right in Arabic too.
    price_->setLayoutDirection(Qt::LeftToRight);
    price_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    priceNote_ = new TextView(QString(), {.size = 13, .color = &ToveraColors::red}, this);
    priceNote_->setObjectName(QStringLiteral("lot-price-note"));
    // Its longest words take two lines: their room is kept, so Save stays where it is.
    priceNote_->setLeastLines(2);
    reason_ = field(QStringLiteral("lot-price-reason"), this);
    reason_->setMaxLength(kReasonLength);
    wordsDirection(reason_);
    save_ = new BusyButton(QString(), TvButtonKind::primary, {}, this);
    save_->setButtonKey(QStringLiteral("lot-price-save"));
    // textEdited comes only from the user's typing, not from setText() or clear(). The writes made
    // here and in renderForm() therefore do not return to the controller as edits, which would
    // drop its request id and saved message.
    connect(price_, &QLineEdit::textEdited, this, [this](const QString& text) { controller_.setNewPrice(text); });
    connect(reason_, &QLineEdit::textEdited, this, [this](const QString& text) { controller_.setReason(text); });
    connect(&controller_, &LotPricesController::fieldsCleared, this, [this] {
        price_->clear();
        reason_->clear();
    });
    connect(&controller_, &LotPricesController::changed, this, [this] { renderForm(); });
    // Called here and last: virtual calls made in the base constructor would not reach this
    // class's overrides, and the widgets the form is made of must exist first.
    build();
}

QString LotPricesScreen::emptyNote() const {
    return L::tr(QStringLiteral("No lots of this medicine at this branch."),
                 QStringLiteral("لا توجد تشغيلات من هذا الدواء في هذا الفرع."));
}

// Order and number must match cells(), which returns one widget for each of these columns.
std::vector<TvColumn> LotPricesScreen::columns() const {
    return {{L::tr(QStringLiteral("Medicine"), QStringLiteral("الدواء")), 250},
            {L::tr(QStringLiteral("Batch"), QStringLiteral("التشغيلة")), 110},
            {L::tr(QStringLiteral("Expiry"), QStringLiteral("تاريخ الانتهاء")), 130},
            {L::tr(QStringLiteral("Available"), QStringLiteral("المتاح")), 120, true},
            {L::tr(QStringLiteral("Box price"), QStringLiteral("سعر العلبة")), 120, true}};
}

std::vector<QWidget*> LotPricesScreen::cells(const Json& lot) const {
    // The count stands without its unit here; the card and the form add it through availableOf().
    return {cellText(member(lot, "product_name")), cellText(batchOf(lot)), cellText(expiryOf(lot)),
            cellText(displayDecimal(member(lot, "available_base_quantity"), 0)), cellText(priceOf(lot), true)};
}

QString LotPricesScreen::cardLine(const Json& lot) const {
    return batchWords(batchOf(lot)) + QStringLiteral(" · ") + expiryOf(lot);
}

QWidget* LotPricesScreen::cardEnd(const Json& lot) const {
    TextView* price = cellText(priceOf(lot), true);
    price->setTextStyle({.size = 14, .weight = QFont::DemiBold});
    return column({price, noteText(availableOf(lot))}, 2);
}

// Takes the lasting widgets out of the drawn form and back under the page. Qt deletes children
// with their parent, so one left behind would go with the old form and leave its member pointer
// dangling.
void LotPricesScreen::parkForm() {
    for (QWidget* kept : {static_cast<QWidget*>(price_), static_cast<QWidget*>(priceNote_), static_cast<QWidget*>(reason_),
                          static_cast<QWidget*>(save_), static_cast<QWidget*>(pressOutcome())}) {
        kept->hide();
        kept->setParent(this);
    }
}

QWidget* LotPricesScreen::formPanel() {
    formHolder_ = new HeldSlot;
    // Marks the new, empty slot as not drawn. Without this, an unchanged list version would make
    // the next renderForm() leave it blank.
    drawnForm_ = -1;
    return formHolder_;
}

// Builds the form for one lot around the lasting widgets, so it is called after parkForm() has
// freed them from the form before. The texts are made anew each time and take the language of the
// moment.
QWidget* LotPricesScreen::lotForm(const Json& lot) {
    QStringList detail{batchWords(batchOf(lot))};
    // A lot with no expiry date simply has no such part: the line then goes straight from the
    // batch to the available count.
    if (const std::optional<std::string> expiry = textOrNone(lot, "expiry_date")) {
        const QString day = lotExpiry(expiry);
        detail << L::tr(QStringLiteral("expires ") + day, QStringLiteral("تنتهي ") + day);
    }
    detail << availableOf(lot);
    TextView* current = isolatedText(priceOf(lot), {.size = 16, .weight = QFont::DemiBold});
    current->setObjectName(QStringLiteral("lot-price-current"));
    current->setLayoutDirection(moneyDirection());
    price_->setPlaceholderText(QString());
    // In the currency the lot's amounts are shown in, whatever the branch's.
    const QString priceLabel = currencyLabel(QStringLiteral("New box price"), QStringLiteral("سعر العلبة الجديد"), QStringLiteral("EGP"));
    const QString reasonLabel = L::tr(QStringLiteral("Reason (optional)"), QStringLiteral("السبب (اختياري)"));
    price_->setAccessibleName(priceLabel);
    reason_->setAccessibleName(reasonLabel);
    save_->setLabel(L::tr(QStringLiteral("Save new price"), QStringLiteral("حفظ السعر الجديد")));
    // parkForm() hid these, and a widget hidden explicitly stays hidden when its new parent is
    // shown. The note is left out because renderForm() decides whether it shows.
    for (QWidget* kept : {static_cast<QWidget*>(price_), static_cast<QWidget*>(reason_), static_cast<QWidget*>(save_)}) {
        kept->show();
    }
    // A history value that is not a string, such as null, is passed on as no price; reading it as
    // a string would throw.
    const auto moneyOrNone = [](const Json& value) {
        return lotMoney(value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt);
    };
    return column({new TextView(member(lot, "product_name"), {.size = 16, .weight = QFont::DemiBold}),
                   noteText(detail.join(QStringLiteral(" · "))),
                   labeledField(L::tr(QStringLiteral("Current box price"), QStringLiteral("سعر العلبة الحالي")), current),
                   labeledField(priceLabel, column({price_, priceNote_}, 4)), labeledField(reasonLabel, reason_), save_, pressOutcome(), thinDivider(4),
                   lotHistory(lot, {QStringLiteral("Price history"), QStringLiteral("سجل الأسعار")}, "old_price",
                              "new_price", moneyOrNone,
                              {QStringLiteral("This lot's price was not changed here yet."),
                               QStringLiteral("لم يُغيَّر سعر هذه التشغيلة هنا بعد.")},
                              true)},
                  14);
}

// Runs on each changed signal, so on each keystroke as well. The first part redraws the form for a
// new list version; the rest brings the outcome, the fields, the note and the button in line with
// the controller.
void LotPricesScreen::renderForm() {
    // The slot is held by a QPointer, so this covers both a signal before formPanel() has made one
    // and a slot that has been destroyed.
    if (!formHolder_) return;
    const LotFinder& finder = controller_.finder();
    // While the version is the same the form stays in place, so the field being typed in is not
    // pulled out from under the cursor.
    if (drawnForm_ != finder.listVersion()) {
        drawnForm_ = finder.listVersion();
        parkForm();
        auto* heading = new TextView(L::tr(QStringLiteral("Change price"), QStringLiteral("تغيير السعر")),
                                     {.size = 18, .weight = QFont::DemiBold});
        const Json* lot = finder.lot();
        // Without a lot, a saved change whose lot left the list is told under the note.
        formHolder_->hold(column({heading, lot != nullptr ? lotForm(*lot)
                                                          : column({noteText(L::tr(QStringLiteral("Choose a lot to change its price."),
                                                                                   QStringLiteral("اختر تشغيلة لتغيير سعرها.")),
                                                                             QStringLiteral("lot-price-none")),
                                                                    pressOutcome()},
                                                                   12)},
                                 12));
    }
    pressOutcome()->tell(finder.operationFailure(), finder.saved());
    const bool busy = finder.busy();
    price_->setEnabled(!busy);
    reason_->setEnabled(!busy);
    // Written only when different: setText() moves the cursor to the end, which would disturb
    // typing in the middle of a price. While the user types, the controller already holds the same
    // text.
    if (price_->text() != controller_.newPrice()) price_->setText(controller_.newPrice());
    if (reason_->text() != controller_.reason()) reason_->setText(controller_.reason());
    const Json* lot = finder.lot();
    // Without a chosen lot there is no price to compare with, so no note is given.
    const std::optional<Words> note =
        lot != nullptr ? lotPriceNote(controller_.newPrice(), textOrNone(*lot, "box_selling_price")) : std::nullopt;
    priceNote_->setText(note ? L::tr(*note) : QString());
    priceNote_->setVisible(note.has_value());
    // The button may keep its action longer than the controller lives, so the action holds a
    // guarded pointer and does nothing once the controller is gone.
    QPointer<LotPricesController> controller(&controller_);
    // With an empty action a press has nothing to run. The choice is made again on each change, so
    // the button follows canSave().
    save_->setOnPressed(controller_.canSave() ? BusyButton::Action([controller]() -> QCoro::Task<void> {
        if (!controller) co_return;
        // A changed signal during the save comes back to renderForm() and replaces this action, so
        // the captured pointer is read only before the wait.
        QCoro::Task<void> saving = controller->save();
        co_await std::move(saving);
    })
                                              : BusyButton::Action());
}

}  // namespace tovera
