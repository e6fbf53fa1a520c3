/*
 * Shows one lot's discount and sends changes to it. The lot's JSON feeds the words, the price and
 * the percent a change is expected to replace, while the field holds only what is typed. Typing, a
 * new lot and the start and end of a save all lead to render(), which decides what is visible and
 * what Save and Remove do. A press runs save(), which reports to the holder but leaves the lot as
 * it was: the new percent shows once setLot() brings it.
 */
#include "features/lot_discounts/lot_discount_form.h"

#include <QLineEdit>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

#include "features/lot_discounts/lot_helpers.h"
#include "features/lot_discounts/lot_page.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json_text.h"
#include "protocol/core/members.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr int kLabelWidth = 140;
constexpr int kStackBelow = 360;

QString text(const std::string& value) { return QString::fromStdString(value); }

// A missing percent is worded, not shown as zero: "12.5" gives "12.5%", none gives "No discount".
QString percentText(const std::optional<std::string>& percent) {
    if (!percent) return L::tr(QStringLiteral("No discount"), QStringLiteral("بدون خصم"));
    return text(*percent) + QLatin1Char('%');
}

// The percent field: left to right, a "%" mark at its end.
QLineEdit* percentField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("lot-discount-percent"));
    field->setLayoutDirection(Qt::LeftToRight);
    // Only a hint for on-screen keyboards; other text can still be entered and is judged in
    // render().
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fieldEndMark(field, QStringLiteral("%"), {.color = &ToveraColors::mutedText});
    return field;
}

}  // namespace

LotDiscountForm::LotDiscountForm(Json lot, CloudLotDiscounts lotDiscounts, OnSaved onSaved, OnProblem onProblem,
                                 std::optional<QString> branchName, bool inDialog, IdMaker newRequestId,
                                 QWidget* parent)
    : QWidget(parent),
      lot_(std::move(lot)),
      lotDiscounts_(std::move(lotDiscounts)),
      onSaved_(std::move(onSaved)),
      onProblem_(std::move(onProblem)),
      branchName_(std::move(branchName)),
      inDialog_(inDialog),
      newRequestId_(std::move(newRequestId)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    heading_ = new TextView(QString(), {.size = 18, .weight = QFont::DemiBold}, this);
    name_ = new TextView(QString(), {.size = 16, .weight = QFont::DemiBold}, this);
    detail_ = new TextView(QString(), {.size = 14, .color = &ToveraColors::mutedText}, this);
    boxPrice_ = isolatedText(QString(), {.size = 14, .weight = QFont::DemiBold});
    now_ = new TextView(QString(), {.size = 14, .weight = QFont::DemiBold}, this);
    now_->setObjectName(QStringLiteral("lot-discount-now"));
    figures_ = new KeyValueRows({{QString(), boxPrice_}, {QString(), now_}}, kLabelWidth, kStackBelow, false, this);
    fieldLabel_ = new TextView(QString(), fieldLabelStyle(), this);
    field_ = percentField(this);
    field_->setText(text(current().value_or(std::string())));
    error_ = new TextView(QString(), {.size = 13, .color = &ToveraColors::red}, this);
    after_ = new TextView(QString(), {.size = 14, .weight = QFont::DemiBold}, this);
    after_->setObjectName(QStringLiteral("lot-discount-after"));
    note_ = new TextView(QString(), {.size = 14, .color = &ToveraColors::mutedText}, this);
    save_ = new BusyButton(QString(), TvButtonKind::primary, {}, this);
    save_->setButtonKey(QStringLiteral("lot-discount-save"));

    column->addWidget(heading_);
    column->addWidget(name_);
    column->addWidget(detail_);
    column->addWidget(figures_);
    auto* fieldBlock = new QVBoxLayout;
    fieldBlock->setSpacing(6);
    fieldBlock->addWidget(fieldLabel_);
    fieldBlock->addWidget(field_);
    fieldBlock->addWidget(error_);
    column->addLayout(fieldBlock);
    column->addWidget(after_);
    column->addWidget(note_);
    // Save and Remove stack in a narrow panel rather than cut their labels.
    auto* actions = new QWidget(this);
    actions_ = new WrapLayout(actions, 8);
    actions_->addWidget(save_);
    column->addWidget(actions);
    // Needs actions_ to exist; the button gets its label and action from refreshWords() at the end
    // of the constructor.
    placeRemove();
    underActions_ = new QVBoxLayout;
    underActions_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(underActions_);
    // In a dialog history_ stays null, which is how refreshWords() knows to skip the history.
    if (!inDialog_) {
        column->addWidget(thinDivider(4));
        history_ = new QVBoxLayout;
        history_->setContentsMargins(0, 0, 0, 0);
        column->addLayout(history_);
    }

    // textEdited fires for the user's edits but not for setText(), so filling the field from code
    // does not come through here. An edited percent is a new change and must not go out under the
    // id of an earlier failed one.
    connect(field_, &QLineEdit::textEdited, this, [this] {
        pendingId_.reset();
        render();
    });
    refreshWords();
    onLookChanged(this, [this] { refreshWords(); });
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored; they leave the focus where the user had it.
void LotDiscountForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Given on showing, not when built: the form is moved into its dialog
    // after, and a move takes the focus from what it holds.
    if (inDialog_ && !event->spontaneous()) field_->setFocus(Qt::OtherFocusReason);
}

// Adding to the layout makes the words a child of this form, so a second call with the same widget
// finds it in place and does nothing.
void LotDiscountForm::holdUnderActions(QWidget* words) {
    if (words->parentWidget() == this) return;
    underActions_->addWidget(words);
}

// Brings the button in line with the lot's percent and does nothing when they already agree, so it
// can run after every change of lot. A new button has no label or action until refreshWords() has
// run.
void LotDiscountForm::placeRemove() {
    if (current() && remove_ == nullptr) {
        remove_ = new BusyButton(QString(), TvButtonKind::secondary, {}, this);
        remove_->setButtonKey(QStringLiteral("lot-discount-remove"));
        actions_->addWidget(remove_);
    } else if (!current() && remove_ != nullptr) {
        // Later: its own press may be what saved the removal.
        remove_->hide();
        remove_->deleteLater();
        // Cleared at once, though the button is deleted later, so that refreshWords() and render()
        // no longer touch it.
        remove_ = nullptr;
    }
}

// The old percent has to be read before the move, as current() reads lot_. If the lot is listed
// again with the same percent, a half-typed "15" stays in the field. If the percent differs, the
// text is replaced and the pending id dropped, since a retry would then expect another percent
// than the first try did.
void LotDiscountForm::setLot(Json lot) {
    const std::optional<std::string> before = current();
    lot_ = std::move(lot);
    if (current() != before) {
        field_->setText(text(current().value_or(std::string())));
        pendingId_.reset();
    }
    placeRemove();
    refreshWords();
}

// The percent in the lot as last given to the form, never the typed one.
std::optional<std::string> LotDiscountForm::current() const { return textOrNone(lot_, "percent"); }

// Sets every text again from lot_ and the current language, on building, on a look change and on a
// new lot. It leaves field_ alone, so typed text survives a change of language.
void LotDiscountForm::refreshWords() {
    heading_->setText(L::tr(QStringLiteral("Discount on this lot"), QStringLiteral("الخصم على هذه التشغيلة")));
    name_->setText(text(jsonValueText(memberOrNull(lot_, "product_name"))));
    const std::optional<std::string> batch = textOrNone(lot_, "batch_number");
    const QString batchText = batch ? text(*batch) : QStringLiteral("—");
    // A missing batch shows as a dash, while a missing expiry date or branch name leaves its part
    // out. A lot with batch B12, no expiry and branch Main reads "Batch B12 · Main".
    QStringList parts{L::tr(QStringLiteral("Batch ") + batchText, QStringLiteral("التشغيلة ") + batchText)};
    if (const std::optional<std::string> expiry = textOrNone(lot_, "expiry_date")) {
        const QString day = lotExpiry(expiry);
        parts << L::tr(QStringLiteral("expires ") + day, QStringLiteral("تنتهي ") + day);
    }
    if (branchName_) parts << *branchName_;
    detail_->setText(parts.join(QStringLiteral(" · ")));
    boxPrice_->setText(lotMoney(textOrNone(lot_, "box_selling_price")));
    now_->setText(percentText(current()));
    figures_->labelAt(0)->setText(L::tr(QStringLiteral("Box price"), QStringLiteral("سعر العلبة")));
    figures_->labelAt(1)->setText(L::tr(QStringLiteral("Discount now"), QStringLiteral("الخصم الحالي")));
    fieldLabel_->setText(L::tr(QStringLiteral("Discount (%)"), QStringLiteral("الخصم (%)")));
    // The text is always set; render() decides whether it shows.
    error_->setText(L::tr(QStringLiteral("Type a % above 0 and below 100, with up to 2 decimals"),
                          QStringLiteral("اكتب نسبة أكبر من 0 وأقل من 100، برقمين عشريين على الأكثر")));
    note_->setText(L::tr(QStringLiteral("The customer pays the price after the discount. A customer's own discount "
                                        "still applies on top."),
                         QStringLiteral("يدفع العميل السعر بعد الخصم. وخصم العميل الخاص يُطبق فوقه أيضًا.")));
    save_->setLabel(L::tr(QStringLiteral("Save discount"), QStringLiteral("حفظ الخصم")));
    if (remove_) remove_->setLabel(L::tr(QStringLiteral("Remove discount"), QStringLiteral("إزالة الخصم")));
    if (history_ != nullptr) {
        // The history is built anew each time, so the old rows have to go first or they would pile
        // up.
        clearLayout(history_);
        history_->addWidget(lotHistory(lot_, {QStringLiteral("Discount history"), QStringLiteral("سجل الخصم")},
                                       "old_percent", "new_percent",
                                       [](const Json& side) {
                                           // A side that is not a string counts as no discount: a
                                           // change from null to "10" reads "No discount", then
                                           // "10%".
                                           return percentText(side.is_string() ? std::optional(side.get<std::string>())
                                                                               : std::nullopt);
                                       },
                                       {QStringLiteral("No changes yet."), QStringLiteral("لا تغييرات بعد.")}, false));
    }
    render();
}

// Derives the whole state of the controls from the field, the lot and saving_, so it must run
// after any of them changes.
void LotDiscountForm::render() {
    const QString typedText = field_->text();
    const std::optional<std::string> typed = typedLotPercent(typedText.toStdString());
    const std::optional<std::string> price = textOrNone(lot_, "box_selling_price");
    const std::optional<std::string> now = current();
    field_->setEnabled(!saving_);
    // A blank field is no error; it only leaves Save without an action.
    error_->setVisible(!isBlankText(typedText) && !typed);
    after_->setVisible(typed && price);
    if (typed && price) {
        const QString money = lotMoney(lotPriceAfter(price, typed));
        after_->setText(L::tr(QStringLiteral("Price after the discount: ") + money + QStringLiteral(" a box"),
                              QStringLiteral("السعر بعد الخصم: ") + money + QStringLiteral(" للعلبة")));
    }
    // Compared as decimals, not as text, so typing "10" on a lot at "10.00" is no change and Save
    // stays without an action.
    const bool changes = typed && (!now || compareDecimals(*typed, *now) != 0);
    if (!saving_ && changes) {
        // The action carries its own copy of the percent; each edit renders again and replaces it.
        const std::string percent = *typed;
        save_->setOnPressed([this, percent] { return save(percent); });
    } else {
        save_->setOnPressed({});
    }
    if (remove_) {
        if (saving_) {
            remove_->setOnPressed({});
        } else {
            // Removing is saving no percent, and it does not depend on what is typed.
            remove_->setOnPressed([this] { return save(std::nullopt); });
        }
    }
}

// The percent is passed in because lot_ may still hold the old one when the sentence is made. Both
// languages are filled, so the holder can show either.
Words LotDiscountForm::savedWords(const std::optional<std::string>& percent) const {
    const std::optional<std::string> batch = textOrNone(lot_, "batch_number");
    const QString batchText = batch ? text(*batch) : QStringLiteral("—");
    if (!percent) {
        return {QStringLiteral("Saved. Batch ") + batchText + QStringLiteral(" has no discount now."),
                QStringLiteral("تم الحفظ. التشغيلة ") + batchText + QStringLiteral(" بدون خصم الآن.")};
    }
    const Words money = lotMoneyWords(lotPriceAfter(textOrNone(lot_, "box_selling_price"), percent));
    const QString shown = text(*percent);
    Words words{QStringLiteral("Saved. Batch ") + batchText + QStringLiteral(" now sells ") + shown +
                    QStringLiteral("% off: ") + money.en + QStringLiteral(" a box."),
                QStringLiteral("تم الحفظ. التشغيلة ") + batchText + QStringLiteral(" تُباع الآن بخصم ") + shown +
                    QStringLiteral("%: ") + money.ar + QStringLiteral(" للعلبة.")};
    if (medicinesAtFullPrice_) {
        words.en += QStringLiteral(" Medicines still sell at full price: discounts on medicines are off.");
        words.ar += QStringLiteral(" تُباع الأدوية بسعرها الكامل: الخصومات على الأدوية موقوفة.");
    }
    return words;
}

// Runs one change at a time; a press during a save returns at once. The percent is taken by value
// because render() below replaces the button action it came from.
QCoro::Task<void> LotDiscountForm::save(std::optional<std::string> percent) {
    if (saving_) co_return;
    // An id left by a failed try is used again, so pressing Save once more with the same text
    // repeats the same request.
    if (!pendingId_) pendingId_ = newRequestId_();
    const std::string requestId = *pendingId_;
    const std::string stockId = jsonValueText(memberOrNull(lot_, "branch_batch_stock_id"));
    const std::optional<std::string> expected = current();
    // Copied, with the values above, into the coroutine: the form may be destroyed while the call
    // runs, and its members with it.
    const CloudLotDiscounts calls = lotDiscounts_;
    const OnSaved onSaved = onSaved_;
    saving_ = true;
    render();
    QPointer<LotDiscountForm> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> setting = calls.set(stockId, requestId, expected, percent);
        co_await std::move(setting);
    } catch (...) {
        // Kept for after the check below, since the form may be gone when the call fails.
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        onProblem_(failure);
    } else {
        // The change went through, so the next one needs an id of its own. After a failure this is
        // skipped and the id stays.
        pendingId_.reset();
        const Words words = savedWords(percent);
        QCoro::Task<void> telling = onSaved(words);
        // saving_ is still set here, so the field and both actions stay off until the holder has
        // dealt with the sentence.
        co_await std::move(telling);
    }
    // The holder may have closed or replaced the form while it was being told.
    if (!self) co_return;
    saving_ = false;
    render();
}

}  // namespace tovera
