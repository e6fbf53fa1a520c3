/*
 * Narrows a claim's lines to those that may be refused, then runs a form that hands one refused
 * line, or nothing, to its close callback. Each pick or edit goes through refresh(), which asks
 * problem() for the first unmet condition; that one answer sets both the message and the state of
 * the Add button. problem() relies on line() for the picked JSON and on room() for the highest
 * amount. The form works on its own copies of the lines and of the earlier picks, so the caller's
 * lists stay as they were.
 */
#include "features/credit/rejected_line_dialog.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <set>

#include "features/accounting/common/form_parts.h"
#include "features/credit/claim_payment_figures.h"
#include "features/credit/credit_days.h"
#include "features/credit/credit_dialog.h"
#include "features/credit/credit_parts.h"
#include "features/credit/credit_words.h"
#include "features/credit/insurance_parts.h"
#include "protocol/core/members.h"
#include "ui/controls/action_styles.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using L = ToveraLanguage;

// Used for the picker label and for the returned RejectedLine, so both show the same text.
QString memberAndDay(const Json& line) {
    return creditText(line, "memberName") + QStringLiteral(" · ") + creditShortDay(creditText(line, "businessDay"));
}

QString lineLabel(const Json& line) { return creditText(line, "orderNumber") + QStringLiteral(" · ") + memberAndDay(line); }

}  // namespace

std::vector<Json> rejectableLines(const Json& claim) {
    const Json& lines = creditList(claim, "lines");
    // Collected in a pass of its own, because a return line may come after the sale it belongs to.
    // With SALE A, SALE B, RETURN A, only B is kept; one return rules out all sale lines of its
    // order.
    std::set<QString> returned;
    for (const Json& line : lines) {
        // A return without an order number names no order, so it rules out no sale.
        if (creditText(line, "kind") == u"RETURN" && creditGiven(line, "orderNumber")) {
            returned.insert(creditText(line, "orderNumber"));
        }
    }
    std::vector<Json> kept;
    for (const Json& line : lines) {
        if (creditText(line, "kind") != u"SALE" || memberIsTrue(line, "returned")) continue;
        if (returned.contains(creditText(line, "orderNumber"))) continue;
        kept.push_back(line);
    }
    return kept;
}

// The scope is held by reference and must outlive the form; the lines and earlier picks are moved
// into members.
RejectedLineForm::RejectedLineForm(const CreditScope& scope, bool fullScreen, std::vector<Json> lines,
                                   std::vector<RejectedLine> taken, Close close, QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      lines_(std::move(lines)),
      taken_(std::move(taken)),
      close_(std::move(close)),
      amount_(creditField(QStringLiteral("rejected-amount"))),
      reason_(creditField(QStringLiteral("rejected-reason"), 500)),
      claimed_(mutedLine({})),
      problemLine_(creditErrorLine(QStringLiteral("rejected-problem"))) {
    PickField<QString>::Choices choices;
    // Reads the member lines_, since the parameter has already been moved from.
    for (const Json& line : lines_) choices.emplace_back(creditText(line, "id"), lineLabel(line));
    auto* pick = new PickField<QString>(std::nullopt, std::move(choices), [this](const QString& id) {
        lineId_ = id;
        // The limit belongs to the line, so an amount that was fine for one line can be too high
        // for the next; a new pick has to run the checks again.
        refresh();
    }, QStringLiteral("rejected-line"));
    amountInput(amount_);
    connect(amount_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(reason_, &QLineEdit::textChanged, this, [this] { refresh(); });
    QWidget* frame = creditDialogFrame(
        {.title = L::tr(QStringLiteral("Rejected line"), QStringLiteral("سطر مرفوض")),
         .body = {labeledField(claimLineWords(), pick), claimed_,
                  labeledField(amountLabel(scope_, QStringLiteral("Rejected"), QStringLiteral("المرفوض")), amount_),
                  labeledField(reasonWords(), reason_),
                  mutedLine(L::tr(QStringLiteral("For example: not covered, no approval, price difference."),
                                  QStringLiteral("مثلًا: غير مغطى، بدون موافقة، فرق سعر."))),
                  problemLine_},
         .action = [this](bool phone) -> QWidget* {
             add_ = new TvButton(actionStyle(TvButtonKind::primary, 48), L::tr(QStringLiteral("Add"), QStringLiteral("إضافة")));
             add_->setObjectName(QStringLiteral("rejected-add"));
             if (phone) add_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
             connect(add_, &QPushButton::clicked, this, [this] {
                 const Json* picked = line();
                 // Checks again at the click instead of relying on the button's state; the null
                 // test also guards the dereferences below.
                 if (problem() || !picked) return;
                 // The amount travels as trimmed text, the same form that problem() checked, and
                 // not as a converted number.
                 close_(RejectedLine{.claimLineId = creditText(*picked, "id"),
                                     .orderNumber = creditText(*picked, "orderNumber"),
                                     .memberAndDay = memberAndDay(*picked),
                                     .lineClaimed = creditText(*picked, "claimed"),
                                     .amount = trimmedText(amount_->text()),
                                     .reason = trimmedText(reason_->text())});
             });
             return add_;
         },
         .width = 560},
        fullScreen, [this] { close_(std::nullopt); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    // Sets the starting state: nothing is picked yet, so the claimed amount and the message are
    // hidden and Add is disabled.
    refresh();
}

// The pointer leads into lines_, which does not change after construction, so it holds for as long
// as the form lives. It is null when nothing is picked or the id matches no line.
const Json* RejectedLineForm::line() const {
    if (!lineId_) return nullptr;
    for (const Json& line : lines_) {
        if (creditText(line, "id") == *lineId_) return &line;
    }
    return nullptr;
}

BigInteger RejectedLineForm::room() const {
    const Json* picked = line();
    if (!picked) return 0;
    std::vector<QString> taken;
    for (const RejectedLine& rejected : taken_) {
        if (rejected.claimLineId == *lineId_) taken.push_back(rejected.amount);
    }
    return rejectRoom(creditText(*picked, "claimed"), creditText(*picked, "rejected"), taken);
}

// Reports one problem at a time, in a fixed order: line, amount, limit, reason. The order matters,
// because without a line room() is 0 and any valid amount would be called too high.
std::optional<QString> RejectedLineForm::problem() const {
    if (!line()) return L::tr(QStringLiteral("Pick the claim line."), QStringLiteral("اختر سطر المطالبة."));
    const QString amount = trimmedText(amount_->text());
    // The format is tested first, so creditUnits is reached only with text that typedAmountOk
    // accepted.
    if (!typedAmountOk(amount) || creditUnits(amount) <= 0) {
        return L::tr(QStringLiteral("Enter an amount above 0, with up to 2 decimals."),
                     QStringLiteral("أدخل مبلغًا أكبر من 0 بحد أقصى منزلتين عشريتين."));
    }
    // The full remainder is allowed: with 50.00 left, 50.00 passes and 50.01 does not.
    if (creditUnits(amount) > room()) {
        return L::tr(QStringLiteral("At most %1: what the line claimed, less what was already rejected on it."),
                     QStringLiteral("بحد أقصى %1: ما طالب به السطر ناقص ما رُفض منه من قبل."))
            .arg(bucketLine({QString::fromStdString(moneyText(room()))}));
    }
    if (trimmedText(reason_->text()).isEmpty()) return L::tr(QStringLiteral("A reason is required."), QStringLiteral("السبب مطلوب."));
    return std::nullopt;
}

void RejectedLineForm::refresh() {
    const Json* picked = line();
    claimed_->setVisible(picked != nullptr);
    if (picked) {
        claimed_->setText(L::tr(QStringLiteral("Line claimed %1"), QStringLiteral("المطالب به في السطر %1"))
                              .arg(creditMoney(scope_, *picked, "claimed")));
    }
    const std::optional<QString> problem = this->problem();
    problemLine_->setText(problem.value_or(QString()));
    // An untouched form shows no complaint. The message waits for an amount or a pick; a reason
    // typed alone leaves it hidden while Add stays disabled.
    problemLine_->setVisible(problem && (!amount_->text().isEmpty() || picked));
    // add_ is null until the frame has called the action callback, so a refresh before that must
    // skip it.
    if (add_) add_->setEnabled(!problem);
}

QCoro::Task<std::optional<RejectedLine>> showRejectedLineDialog(QWidget* opener, const CreditScope& scope,
                                                                std::vector<Json> lines,
                                                                std::vector<RejectedLine> taken) {
    QCoro::Task<std::optional<RejectedLine>> shown = showCreditDialog<RejectedLine>(
        opener, scope,
        [lines = std::move(lines), taken = std::move(taken)](const CreditScope& inner, bool fullScreen,
                                                              std::function<void(std::optional<RejectedLine>)> close) -> QWidget* {
            // The captured lists are copied into the form, not moved, so the callback keeps them
            // intact after building one.
            return new RejectedLineForm(inner, fullScreen, lines, taken, std::move(close));
        });
    co_return co_await std::move(shown);
}

}  // namespace tovera
