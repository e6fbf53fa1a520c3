#include "features/counts/count_decision.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPointer>
#include <QResizeEvent>

#include "features/auth/auth_controller.h"
#include "protocol/core/members.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

bool openStatus(const std::string& status) { return status == "DRAFT" || status == "PENDING_REVIEW"; }

}  // namespace

void CountDecision::setChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    emit changed();
}

void CountDecision::track(std::optional<QString> key) {
    if (key == tracked_) return;
    tracked_ = std::move(key);
    checked_ = false;
}

CountDecisionState::CountDecisionState(const HumanAuthController& controller, const std::string& branchId,
                                       CountDecision& decision) {
    const std::optional<StockCountReadback>& count = controller.countReview();
    if (count && stringField(count->toJson(), "branch_id") == branchId) readback = count;
    if (readback) retained = controller.countReviewIntent();
    inDoubt = retained && (retained->state == "PREPARED" || retained->state == "UNKNOWN");
    ready = !controller.busy() && controller.client() != nullptr && controller.response() != nullptr;
    decision.track(readback ? std::optional<QString>(QString::fromStdString(readback->id() + ":" +
                                                                            readback->rowVersion().toWire()))
                            : std::nullopt);
    canDecide = ready && readback && controller.journals().countReview != nullptr && !inDoubt &&
                !(retained && retained->state == "CONFIRMED") && decision.checked();
}

bool CountDecisionState::open() const { return readback && openStatus(readback->status()); }

CountDecisionActions::CountDecisionActions(HumanAuthController& controller, std::string branchId,
                                           CountDecision& decision, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      branchId_(std::move(branchId)),
      decision_(decision),
      tick_(new QCheckBox),
      approve_(new BusyButton({}, TvButtonKind::primary)),
      cancel_(new BusyButton({}, TvButtonKind::delete_)),
      note_(noteText({})) {
    setObjectName(QStringLiteral("count-decision-") + QString::fromStdString(branchId_));
    tick_->setObjectName(QStringLiteral("count-review-checked"));
    approve_->setButtonKey(QStringLiteral("count-review-approve"));
    cancel_->setButtonKey(QStringLiteral("count-review-cancel"));
    approve_->setButtonStyle(actionStyle(TvButtonKind::primary));
    cancel_->setButtonStyle(actionStyle(TvButtonKind::delete_));
    connect(tick_, &QCheckBox::toggled, this, [this](bool on) { decision_.setChecked(on); });
    connect(&controller_, &HumanAuthController::changed, this, &CountDecisionActions::refresh);
    connect(&decision_, &CountDecision::changed, this, &CountDecisionActions::refresh);
    onLookChanged(this, [this] { refresh(); });
    arrange(false);
    refresh();
}

void CountDecisionActions::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width() >= kRowFrom);
}

void CountDecisionActions::arrange(bool row) {
    if (row_ == row) return;
    row_ = row;
    for (QWidget* part : std::initializer_list<QWidget*>{tick_, approve_, cancel_, note_}) part->setParent(this);
    delete layout_;
    if (row) {
        // The tick over the note at the start, then cancel, then approve.
        auto* layout = new QHBoxLayout(this);
        auto* start = new QVBoxLayout;
        start->setSpacing(4);
        start->addWidget(tick_);
        start->addWidget(note_);
        layout->addLayout(start, 1);
        layout->addWidget(cancel_, 0, Qt::AlignVCenter);
        layout->addWidget(approve_, 0, Qt::AlignVCenter);
        layout->setSpacing(12);
        layout_ = layout;
    } else {
        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(10);
        for (QWidget* part : std::initializer_list<QWidget*>{tick_, approve_, cancel_, note_}) layout->addWidget(part);
        layout_ = layout;
    }
    layout_->setContentsMargins(0, 0, 0, 0);
    for (QWidget* part : std::initializer_list<QWidget*>{tick_, approve_, cancel_, note_}) part->show();
}

void CountDecisionActions::refresh() {
    const CountDecisionState state(controller_, branchId_, decision_);
    setVisible(state.open());
    tick_->setText(L::tr(QStringLiteral("I reviewed the source and quantities"), QStringLiteral("راجعت المصدر والكميات")));
    {
        const QSignalBlocker quiet(tick_);
        tick_->setChecked(decision_.checked());
    }
    tick_->setEnabled(state.ready && !state.inDoubt);
    approve_->setLabel(L::tr(QStringLiteral("Approve Count"), QStringLiteral("اعتماد الجرد")));
    cancel_->setLabel(L::tr(QStringLiteral("Cancel Count"), QStringLiteral("إلغاء الجرد")));
    const bool approvable = state.canDecide && state.readback && state.readback->status() == "PENDING_REVIEW";
    const auto decide = [this](const char* decision) {
        // The bar may go while the decision runs: the call holds its own copies.
        return BusyButton::Action([controller = &controller_, branch = branchId_, decision, &reason = decision_] {
            const QString typed = reason.reason();
            return decideAndReload(controller, branch, decision,
                                   typed.isEmpty() ? std::nullopt : std::optional<std::string>(typed.toStdString()), false);
        });
    };
    approve_->setOnPressed(approvable ? decide("APPROVE") : BusyButton::Action());
    cancel_->setOnPressed(state.canDecide ? decide("CANCEL") : BusyButton::Action());
    note_->setText(L::tr(QStringLiteral("A decision cannot be changed. A refused Count needs a fresh review before a new "
                                        "decision."),
                         QStringLiteral("القرار لا يتغير. الجرد المرفوض يحتاج مراجعة جديدة قبل قرار جديد.")));
}

QCoro::Task<void> decideAndReload(HumanAuthController* controller, std::string branchId, std::string decision,
                                  std::optional<std::string> reason, bool recover) {
    QPointer<HumanAuthController> guard(controller);
    QCoro::Task<void> reviewing = controller->reviewCount(std::move(decision), std::move(reason), recover);
    co_await std::move(reviewing);
    if (!guard) co_return;
    QCoro::Task<void> loading = controller->loadPendingCounts(std::move(branchId));
    co_await std::move(loading);
}

}  // namespace tovera
