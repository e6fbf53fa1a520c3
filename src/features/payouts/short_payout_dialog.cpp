/*
 * Asks for the amount, category and reason of a payout that covers a shift's cash short, and
 * returns the answer through a coroutine. Typing and category taps run refresh(), which works out
 * the warning, the category buttons and choice() afresh from the current input. It then sets or
 * clears the dialog's submit handler, so Save follows the input. showShortPayoutDialog builds the
 * form, puts it in a dialog and attaches the two before opening, because the form has no dialog to
 * act on until then.
 */
#include "features/payouts/short_payout_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "features/payouts/category_choices.h"
#include "features/payouts/payout_cards.h"
#include "platform/desktop/dialog_result.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// A member for which memberText has no value becomes an empty string, so labels and the amount
// field can take the result directly.
QString memberWords(const Json& row, const char* key) {
    return QString::fromStdString(ManagementPayoutsController::memberText(row, key).value_or(""));
}

// Content taller than this scrolls.
constexpr int kTallest = 480;

// The window's width less 128, between 240 and 440.
int dialogWidth(QWidget* context) { return std::clamp(context->window()->width() - 128, 240, 440); }

}  // namespace

// perRow_ is fixed here from the given width: 400 gives 2 and 399 gives 1. Through dialogWidth
// that takes a window at least 528 wide, since 528 - 128 = 400.
ShortPayoutForm::ShortPayoutForm(Json shift, std::vector<Json> categories, CategoryName categoryName, int width,
                                 QWidget* parent)
    : QWidget(parent), shift_(std::move(shift)), categories_(std::move(categories)),
      categoryName_(std::move(categoryName)), amount_(new QLineEdit), tooMuch_(new TextView),
      reason_(new QLineEdit), perRow_(width >= 400 ? 2 : 1) {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const QString branch = memberWords(shift_, "branch_name");
    const QString day = formatBusinessDate(memberWords(shift_, "business_date"), L::isArabic());
    column->addWidget(noteText(L::tr(branch + QStringLiteral(" · ") + day +
                                         QStringLiteral(". The payout is dated within that shift; no cash is taken "
                                                        "from a drawer now."),
                                     branch + QStringLiteral(" · ") + day +
                                         QStringLiteral(". تُسجَّل المسحوبات ضمن تلك الوردية؛ لا تُؤخذ نقدية من "
                                                        "الخزينة الآن."))));
    amount_->setObjectName(QStringLiteral("short-payout-amount"));
    amount_->setLayoutDirection(Qt::LeftToRight);
    amount_->setAlignment(Qt::AlignLeft);
    amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The member's own text goes in, not the payoutMoney form used by the warning, because typed()
    // and tooMuch() parse what this field holds.
    amount_->setText(memberWords(shift_, "remaining"));
    column->addWidget(labeledField(L::tr(QStringLiteral("Amount (EGP)"), QStringLiteral("المبلغ (ج.م)")), amount_));
    tooMuch_->setObjectName(QStringLiteral("short-payout-too-much"));
    tooMuch_->setTextStyle(TvTextStyle{14, QFont::Normal, &ToveraColors::accent});
    // Set once, as what is left does not change while the form is open; refresh() only shows or
    // hides it.
    tooMuch_->setText(L::tr(QStringLiteral("At most ") + payoutMoney(memberWords(shift_, "remaining")) +
                                QStringLiteral(", what is left of the cash short."),
                            QStringLiteral("بحد أقصى ") + payoutMoney(memberWords(shift_, "remaining")) +
                                QStringLiteral("، وهو المتبقي من العجز.")));
    column->addWidget(tooMuch_);
    // Without categories choices_ stays null, which refresh() checks, and chosen_ stays empty.
    if (!categories_.empty()) {
        choices_ = new CategoryChoices(QStringLiteral("short-payout-category-"), [this](const std::string& id) {
            // Tapping the chosen category again clears it: with "a" chosen, "a" leaves none and
            // "b" moves the choice to "b".
            chosen_ = chosen_ == id ? std::nullopt : std::optional<std::string>(id);
            refresh();
        });
        column->addWidget(labeledField(L::tr(QStringLiteral("What was it for? (for the books)"),
                                             QStringLiteral("ما الغرض؟ (للدفاتر)")),
                                       choices_, false));
    }
    reason_->setObjectName(QStringLiteral("short-payout-reason"));
    reason_->setMaxLength(500);
    wordsDirection(reason_);
    column->addWidget(labeledField(L::tr(QStringLiteral("Reason"), QStringLiteral("السبب")), reason_));

    // Has to run before the height is measured: it fills the category buttons and settles whether
    // the warning is hidden. dialog_ is still null, so Save is not touched yet.
    refresh();
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(inner);
    // On the dialog's own surface: the scroll area would paint its own behind the fields.
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // As tall as the content at the dialog's width, with room for the warning
    // so that typing never brings a scroll bar over the fields; only content
    // past the tallest scrolls, and then the bar takes its width from it.
    int height = column->totalHeightForWidth(width);
    // A hidden widget adds nothing to the layout's height, so the warning and one more gap are
    // added by hand: a column of 400 and a warning of 20 give 400 + 16 + 20 = 436. isHidden() is
    // asked because isVisible() is false for everything before the dialog is shown.
    if (tooMuch_->isHidden()) height += column->spacing() + tooMuch_->heightForWidth(width);
    scroll->setFixedHeight(std::min(height, kTallest));
    // textEdited reports the user's edits but not setText, so the starting amount depends on the
    // refresh() call above.
    connect(amount_, &QLineEdit::textEdited, this, [this] { refresh(); });
    connect(reason_, &QLineEdit::textEdited, this, [this] { refresh(); });
}

std::optional<std::string> ShortPayoutForm::typed() const { return ManagementPayoutsController::validAmount(amount_->text()); }

// Compares whole cents, and an equal amount passes: with 5000 left, 5000 is allowed and 5001 is
// not. Text that gives no cents is not too much; choice() turns it down through typed(), without
// the warning. If what is left cannot be read it counts as 0.
bool ShortPayoutForm::tooMuch() const {
    const std::optional<std::int64_t> typedCents = ManagementPayoutsController::cents(amount_->text());
    const std::int64_t left = ManagementPayoutsController::cents(memberWords(shift_, "remaining")).value_or(0);
    return typedCents && *typedCents > left;
}

// The category may be missing, but a reason that is empty after trimming blocks the choice.
std::optional<ShortPayoutChoice> ShortPayoutForm::choice() const {
    const std::optional<std::string> amount = typed();
    const QString reason = trimmedText(reason_->text());
    if (!amount || tooMuch() || reason.isEmpty()) return std::nullopt;
    return ShortPayoutChoice{*amount, chosen_, reason.toStdString()};
}

// The refresh in the constructor ran without a dialog, so Save gets its first state here.
void ShortPayoutForm::attach(TvFormDialog& dialog) {
    dialog_ = &dialog;
    refresh();
}

void ShortPayoutForm::refresh() {
    tooMuch_->setVisible(tooMuch());
    if (choices_ != nullptr) {
        choices_->show(categoryChoices(categories_, categoryName_), chosen_, perRow_, 44, true);
    }
    if (dialog_ == nullptr) return;
    const std::optional<ShortPayoutChoice> ready = choice();
    if (!ready) {
        // An empty handler is what keeps Save off.
        dialog_->setOnSubmit({});
        return;
    }
    // The handler carries no value; the answer is read again from the form on acceptance.
    dialog_->setOnSubmit([](TvFormDialog& self) { self.accept(); });
}

QCoro::Task<std::optional<ShortPayoutChoice>> showShortPayoutDialog(QWidget* context, Json shift,
                                                                    std::vector<Json> categories,
                                                                    ShortPayoutForm::CategoryName categoryName) {
    const int width = dialogWidth(context);
    QPointer<ShortPayoutForm> form = new ShortPayoutForm(std::move(shift), std::move(categories), std::move(categoryName), width);
    const TvForm frame{.title = L::tr(QStringLiteral("Record the cash short as a payout"), QStringLiteral("تسجيل العجز كمسحوبات")),
                       .submitLabel = L::tr(QStringLiteral("Save payout"), QStringLiteral("احفظ الصرف")),
                       .width = width,
                       .submitKey = QStringLiteral("short-payout-save"),
                       .submitStyle = actionStyle(TvButtonKind::primary, 44)};
    QPointer<TvFormDialog> dialog = new TvFormDialog(frame, form, {}, context->window());
    dialog->setObjectName(QStringLiteral("short-payout-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Before open(), so that the dialog never appears with Save in the wrong state.
    form->attach(*dialog);
    dialog->open();
    // Read before the dialog closes and takes the form with it.
    std::optional<ShortPayoutChoice> chosen;
    // chosen lives in this coroutine's frame, which waits below while the signal fills it.
    QObject::connect(dialog, &QDialog::accepted, dialog, [form, &chosen] {
        if (form) chosen = form->choice();
    });
    const int result = co_await dialogResult(dialog);
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return chosen;
}

}  // namespace tovera
