/*
 * Lets the user enter one delivery fee and saves it through a function the caller passes in.
 * checkDeliveryFee() holds the rules for a valid entry: refresh() runs it after each edit to steer
 * the banner and the Save button, and save() runs it again before sending. A failed save is put
 * into words by deliveryFeesFailure() and shown in the form, which stays open; a good one accepts
 * the dialog, and showDeliveryFeeDialog() then returns true. attach() has to run before the dialog
 * opens, since it wires Save, the Escape key and the state of the buttons.
 */
#include "features/configuration/delivery_fee_dialog.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>

#include "features/auth/user_account_parts.h"
#include "platform/desktop/dialog_result.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr std::string_view kLogChannel = "delivery_fees_panel";
constexpr int kNameLength = 60;

// ASCII digits only: a price or distance is sent as typed.
bool isPrice(const QString& text) {
    // Up to 13 digits before the point, one or two after it, and no leading zeros: "0", "12.5" and
    // "12.50" pass, while "012", ".5", "12." and "1.234" do not.
    static const QRegularExpression price(QRegularExpression::anchoredPattern(R"((0|[1-9][0-9]{0,12})(\.[0-9]{1,2})?)"));
    return price.match(text).hasMatch();
}

bool isDistance(const QString& text) {
    // At most six digits before the point, so 999999.99 is the largest distance.
    static const QRegularExpression distance(QRegularExpression::anchoredPattern(R"((0|[1-9][0-9]{0,5})(\.[0-9]{1,2})?)"));
    return distance.match(text).hasMatch();
}

// Negative when left is the smaller number. The values have to be compared as numbers, since as
// plain text "10" would come before "9".
int compare(const QString& left, const std::string& right) { return compareDecimals(left.toStdString(), right); }

QLineEdit* field(const QString& key, bool number) {
    auto* edit = new QLineEdit;
    edit->setObjectName(key);
    if (number) {
        edit->setLayoutDirection(Qt::LeftToRight);
        // The hint suits an on-screen keyboard but does not stop other characters, so
        // checkDeliveryFee() still has to test the text.
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    return edit;
}

// An empty field means no bound and is passed on as absent, not as an empty text.
std::optional<std::string> bound(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text.toStdString();
}

}  // namespace

// Reports the first problem found; a result without one means the entry can be saved. The list
// must leave out the fee being edited, or its own range would count as an overlap.
DeliveryFeeCheck checkDeliveryFee(const DeliveryFeeEntry& typed, const std::vector<DeliveryFee>& others) {
    const QString name = trimmedText(typed.name);
    const QString price = trimmedText(typed.price);
    const QString from = trimmedText(typed.from);
    const QString to = trimmedText(typed.to);
    if (name.isEmpty()) return {Words{"Name is required.", "الاسم مطلوب."}};
    if (!isPrice(price)) {
        return {Words{"Price must be 0 or more, with at most two decimals.",
                      "يجب أن يكون السعر صفرًا أو أكثر، بخانتين عشريتين على الأكثر."}};
    }
    if (from.isEmpty() != to.isEmpty()) {
        return {Words{"Give both From and To, or leave both empty.", "أدخل \"من\" و\"إلى\" معًا، أو اتركهما فارغين."}};
    }
    // The check above lets through only both or neither, so an empty From means a fee without a
    // radius, which needs no range checks.
    if (from.isEmpty()) return {};
    if (!isDistance(from) || !isDistance(to)) {
        return {Words{"Distances are in km, 0 or more.", "المسافات بالكيلومتر، صفر أو أكثر."}};
    }
    if (compare(from, to.toStdString()) >= 0) {
        return {Words{"From must be less than To.", "يجب أن يكون \"من\" أقل من \"إلى\"."}};
    }
    for (const DeliveryFee& other : others) {
        if (!other.fromKm() || !other.toKm()) continue;
        // Ranges that only touch are allowed. Against 0–5, an entry of 5–10 fails the first test
        // because 5 is not less than 5, while 4–10 meets both, 4 < 5 and 10 > 0, and is an
        // overlap.
        if (compare(from, *other.toKm()) < 0 && compare(to, *other.fromKm()) > 0) {
            // Name and range go into one arg() call, which fills both places in a single pass, so
            // a name that contains "%2" is shown unchanged.
            const QString otherName = QString::fromStdString(other.name());
            const QString range =
                QString::fromStdString(*other.fromKm()) + QStringLiteral("–") + QString::fromStdString(*other.toKm());
            // Isolated, the range keeps its order beside Arabic words.
            return {Words{QStringLiteral("This radius overlaps %1 (%2 km).").arg(otherName, range),
                          QStringLiteral("هذا النطاق يتداخل مع %1 (%2 كم).").arg(otherName, ltrIsolate(range))},
                    true};
        }
    }
    return {};
}

const Words& deliveryFeesFailedText() {
    static const Words failed = {"The delivery fees could not be read or saved. Check the internet and try again.",
                                 "تعذر قراءة رسوم التوصيل أو حفظها. تحقق من الإنترنت وحاول مجددًا."};
    return failed;
}

Words deliveryFeesProblemText(const ProblemDetails& problem) {
    // Tested before the status, so an overlap keeps its own words even when it comes with a 409.
    // Only the English text takes in the problem's detail.
    if (problem.refusal() == "DELIVERY_FEE_OVERLAP") {
        return {QString::fromStdString(problem.detail()) + QStringLiteral(". Fees in use cannot cover the same distance."),
                QStringLiteral("هذا النطاق يتداخل مع رسوم أخرى مستخدمة. لا يمكن أن تغطي الرسوم المستخدمة نفس المسافة.")};
    }
    if (problem.status() == 409) {
        return {"Someone changed the delivery fees first. Here they are again; try once more.",
                "غيّر شخص آخر رسوم التوصيل أولًا. هذه هي الأحدث؛ حاول مرة أخرى."};
    }
    return deliveryFeesFailedText();
}

// Needs a non-null exception, as rethrowing a null one is undefined. A ProblemFailure gets words
// that fit its problem and is not logged; anything else is logged and gets the general text.
Words deliveryFeesFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ProblemFailure& failure) {
        return deliveryFeesProblemText(failure.problem());
    } catch (...) {
        logFailure(kLogChannel, std::current_exception());
    }
    return deliveryFeesFailedText();
}

DeliveryFeeForm::DeliveryFeeForm(const std::optional<DeliveryFee>& edited, std::vector<DeliveryFee> others, Save save,
                                 QWidget* parent)
    : QWidget(parent),
      others_(std::move(others)),
      save_(std::move(save)),
      inner_(new QWidget),
      scroll_(new QScrollArea),
      name_(field(QStringLiteral("delivery-fee-name"), false)),
      price_(field(QStringLiteral("delivery-fee-price"), true)),
      from_(field(QStringLiteral("delivery-fee-from"), true)),
      to_(field(QStringLiteral("delivery-fee-to"), true)),
      banner_(new NoticeBanner(TvTone::error, {})),
      note_(userMuted(L::tr(QStringLiteral("Leave both empty for a fee without a radius. From must be less than To."),
                            QStringLiteral("اترك الحقلين فارغين لرسوم بدون نطاق. يجب أن يكون \"من\" أقل من \"إلى\".")))) {
    name_->setMaxLength(kNameLength);
    wordsDirection(name_);
    if (edited) {
        name_->setText(QString::fromStdString(edited->name()));
        price_->setText(QString::fromStdString(edited->price()));
        from_->setText(QString::fromStdString(edited->fromKm().value_or("")));
        to_->setText(QString::fromStdString(edited->toKm().value_or("")));
    }
    auto* column = new QVBoxLayout(inner_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(labeledField(L::tr(QStringLiteral("Name"), QStringLiteral("الاسم")), name_));
    column->addWidget(labeledField(L::tr(QStringLiteral("Price (EGP)"), QStringLiteral("السعر (ج.م)")), price_));
    auto* range = new QHBoxLayout;
    range->setSpacing(12);
    range->addWidget(labeledField(L::tr(QStringLiteral("From (km, optional)"), QStringLiteral("من (كم، اختياري)")), from_), 1);
    range->addWidget(labeledField(L::tr(QStringLiteral("To (km, optional)"), QStringLiteral("إلى (كم، اختياري)")), to_), 1);
    column->addLayout(range);
    column->addWidget(banner_);
    column->addWidget(note_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(inner_);
    scroll_->viewport()->setAutoFillBackground(false);
    inner_->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    // Connected after the fields are filled, so filling them does not run refresh() on a
    // half-built form; the call below sets the first state.
    for (QLineEdit* edit : {name_, price_, from_, to_}) connect(edit, &QLineEdit::textChanged, this, &DeliveryFeeForm::refresh);
    refresh();
}

// Gives the form the height its content wants, up to 420, and lets it scroll beyond that: 300
// stays 300, 500 becomes 420. refresh() calls this because banner and note can differ in height.
void DeliveryFeeForm::fitHeight() {
    constexpr int kTallest = 420;
    QLayout* content = inner_->layout();
    content->activate();
    const int wanted = content->hasHeightForWidth() ? content->totalHeightForWidth(width()) : content->sizeHint().height();
    scroll_->setMinimumHeight(std::min(wanted, kTallest));
    if (dialog_ == nullptr) return;
    // The layouts above learn of the new height only when they next run; run them now.
    layout()->invalidate();
    layout()->activate();
    // The work goes from the inside out, as the dialog can measure the form only once the form's
    // own layout is current. The width stays and the height follows.
    QLayout* frame = dialog_->layout();
    frame->invalidate();
    frame->activate();
    dialog_->resize(dialog_->width(), frame->hasHeightForWidth() ? frame->totalHeightForWidth(dialog_->width())
                                                                 : frame->sizeHint().height());
}

// The refresh at the end sets the buttons, which the one in the constructor had to skip for want
// of a dialog.
void DeliveryFeeForm::attach(TvFormDialog& dialog) {
    dialog_ = &dialog;
    dialog.installEventFilter(this);
    dialog.setOnSubmit([this](TvFormDialog&) { save(); });
    refresh();
}

bool DeliveryFeeForm::eventFilter(QObject* watched, QEvent* event) {
    // Escape would close the dialog as Cancel does, which waits while a save runs.
    if (watched == dialog_ && saving_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

DeliveryFeeEntry DeliveryFeeForm::entry() const { return {name_->text(), price_->text(), from_->text(), to_->text()}; }

QCoro::Task<void> DeliveryFeeForm::save() {
    const DeliveryFeeEntry typed = entry();
    // Tests again what the button's state already shows, so a submit that arrives during a save or
    // with a bad entry does nothing.
    if (saving_ || checkDeliveryFee(typed, others_).problem) co_return;
    // The dialog deletes itself on close, so the form may be gone when the await ends; no member
    // is touched after it until this pointer is tested.
    const QPointer<DeliveryFeeForm> shown(this);
    saving_ = true;
    saveProblem_.reset();
    refresh();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> saving = save_(trimmedText(typed.name).toStdString(), trimmedText(typed.price).toStdString(),
                                         bound(trimmedText(typed.from)), bound(trimmedText(typed.to)));
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shown) co_return;
    saving_ = false;
    if (!failure) {
        if (dialog_ != nullptr) dialog_->accept();
        co_return;
    }
    // What was typed stays in the fields. The message holds until the next save starts, so typing
    // alone does not clear it.
    saveProblem_ = deliveryFeesFailure(failure);
    refresh();
}

void DeliveryFeeForm::refresh() {
    const DeliveryFeeEntry typed = entry();
    const DeliveryFeeCheck check = checkDeliveryFee(typed, others_);
    const bool overlapShown = check.overlap && !trimmedText(typed.from).isEmpty() && !trimmedText(typed.to).isEmpty();
    // A failed save outranks the live check. Of the live problems only an overlap is told; a
    // missing name or a bad price just keeps Save disabled, so a new form does not open with an
    // error.
    const std::optional<Words> shownProblem = saveProblem_ ? saveProblem_ : overlapShown ? check.problem : std::nullopt;
    banner_->setVisible(shownProblem.has_value());
    if (shownProblem) banner_->setDetail(L::tr(*shownProblem));
    note_->setVisible(!shownProblem);
    fitHeight();
    if (dialog_ == nullptr) return;
    dialog_->submitButton()->setEnabled(!saving_ && !check.problem);
    dialog_->submitButton()->setLeading(saving_ ? new TvSpinner(16, 2) : nullptr);
    dialog_->cancelButton()->setEnabled(!saving_);
}

// After the await only the result is used, because the closed dialog deletes itself. Any result
// other than Accepted, such as that of Cancel, gives false.
QCoro::Task<bool> showDeliveryFeeDialog(QWidget* context, std::optional<DeliveryFee> edited,
                                        std::vector<DeliveryFee> others, DeliveryFeeForm::Save save) {
    auto* form = new DeliveryFeeForm(edited, std::move(others), std::move(save));
    const TvForm frame{.title = edited ? L::tr(QStringLiteral("Edit delivery fee"), QStringLiteral("تعديل رسوم التوصيل"))
                                       : L::tr(QStringLiteral("Add delivery fee"), QStringLiteral("إضافة رسوم توصيل")),
                       .submitLabel = L::tr(QStringLiteral("Save"), QStringLiteral("حفظ")),
                       .width = 460,
                       .submitKey = QStringLiteral("delivery-fee-save")};
    QPointer<TvFormDialog> dialog = new TvFormDialog(frame, form, {}, context->window());
    dialog->setObjectName(QStringLiteral("delivery-fee-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    form->attach(*dialog);
    dialog->open();
    const int result = co_await dialogResult(dialog);
    co_return result == QDialog::Accepted;
}

}  // namespace tovera
