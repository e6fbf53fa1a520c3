/*
 * Decides whether the count under review can be approved or cancelled from one branch's page, and
 * draws the bar that does it. Each refresh builds a CountDecisionState from the controller and the
 * page's CountDecision, then sets the tick, the texts and the button actions from that snapshot. A
 * tick goes into CountDecision, whose changed signal leads back to refresh, as the controller's
 * does. A press runs decideAndReload, which awaits the decision before it loads the branch's
 * waiting counts.
 */
#include "features/counts/count_decision.h"

#include <QCheckBox>
#include <QPointer>
#include <QStyle>

#include <algorithm>

#include "features/auth/auth_controller.h"
#include "protocol/core/members.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/height_for_width_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// A DRAFT count keeps the bar on show too, but can only be cancelled there: approving also
// requires PENDING_REVIEW.
bool openStatus(const std::string& status) { return status == "DRAFT" || status == "PENDING_REVIEW"; }

// The bar's parts in a row from `rowFrom` wide (the tick over the note at the start, then cancel, then approve), else
// one under another (tick, approve, cancel, note). The arrangement follows the width in the pass that measures the
// bar's height, so the buttons never show in the other arrangement first, wherever the bar is laid out anew.
class DecisionBarLayout final : public HeightForWidthLayout {
public:
    // The order of the list matters: arrange() finds the four parts by index, so a part added or
    // moved here must be matched there.
    DecisionBarLayout(QWidget* parent, int rowFrom, std::initializer_list<QWidget*> tickNoteCancelApprove)
        : HeightForWidthLayout(parent), rowFrom_(rowFrom) {
        for (QWidget* part : tickNoteCancelApprove) addWidget(part);
    }

    // Prefers the narrowest width that still gives the row, with the height that row needs.
    QSize sizeHint() const override { return {rowFrom_, heightForWidth(rowFrom_)}; }
    // As wide as the widest single part, since the parts can stack. The height stays 0 because it
    // depends on the width, which heightForWidth answers.
    QSize minimumSize() const override {
        int width = 0;
        for (QLayoutItem* item : items()) width = std::max(width, item->minimumSize().width());
        return {width, 0};
    }

protected:
    // Returns the height used at this width and moves the parts only when `place` is set.
    // Measuring and placing share one calculation, so they cannot disagree on which arrangement
    // applies.
    int arrange(const QRect& rect, bool place) const override {
        QLayoutItem* tick = items().at(0);
        QLayoutItem* note = items().at(1);
        QLayoutItem* cancel = items().at(2);
        QLayoutItem* approve = items().at(3);
        const Qt::LayoutDirection direction = parentWidget()->layoutDirection();
        // Boxes are worked out left to right; visualRect mirrors them inside `rect` for a
        // right-to-left language such as Arabic.
        const auto put = [&](QLayoutItem* item, const QRect& box) {
            if (place) item->setGeometry(QStyle::visualRect(direction, rect, box));
        };
        if (rect.width() >= rowFrom_) {
            const QSize cancelSize = cancel->sizeHint();
            const QSize approveSize = approve->sizeHint();
            // The texts get what the buttons and two gaps leave: at 720 wide with buttons of 130
            // and 140, 720 - 130 - 140 - 24 = 426. Very wide buttons give 0, not a negative width.
            const int textWidth = std::max(0, rect.width() - cancelSize.width() - approveSize.width() - 2 * kRowGap);
            const int tickHeight = heightAt(tick, textWidth);
            const int noteHeight = heightAt(note, textWidth);
            const int texts = tickHeight + kTextGap + noteHeight;
            // The tallest part sets the height and the others are centred in it: texts of 20 + 4 +
            // 32 = 56 beside buttons of 40 put the buttons 8 down.
            const int height = std::max({texts, cancelSize.height(), approveSize.height()});
            const int textTop = rect.top() + (height - texts) / 2;
            put(tick, {rect.left(), textTop, textWidth, tickHeight});
            put(note, {rect.left(), textTop + tickHeight + kTextGap, textWidth, noteHeight});
            int x = rect.left() + textWidth + kRowGap;
            put(cancel, {x, rect.top() + (height - cancelSize.height()) / 2, cancelSize.width(), cancelSize.height()});
            x += cancelSize.width() + kRowGap;
            put(approve, {x, rect.top() + (height - approveSize.height()) / 2, approveSize.width(), approveSize.height()});
            return height;
        }
        int top = rect.top();
        for (QLayoutItem* item : {tick, approve, cancel, note}) {
            const int height = heightAt(item, rect.width());
            put(item, {rect.left(), top, rect.width(), height});
            top += height + kStackGap;
        }
        // Takes back the gap added after the last part: heights 30, 40, 40 and 50 give 160 + 3 *
        // 10 = 190.
        return top - kStackGap - rect.top();
    }

private:
    static constexpr int kRowGap = 12;
    static constexpr int kTextGap = 4;
    static constexpr int kStackGap = 10;

    // Wrapping text grows taller as it narrows, so its height is asked for at the real width;
    // other parts keep their hint.
    static int heightAt(QLayoutItem* item, int width) {
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }

    int rowFrom_;
};

}  // namespace

void CountDecision::setChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    emit changed();
}

// Having no key counts as a change too: once the count goes, its tick is lost, even if the same
// version comes back.
void CountDecision::track(std::optional<QString> key) {
    if (key == tracked_) return;
    tracked_ = std::move(key);
    checked_ = false;
}

CountDecisionState::CountDecisionState(const HumanAuthController& controller, const std::string& branchId,
                                       CountDecision& decision) {
    const std::optional<StockCountReadback>& count = controller.countReview();
    if (count && stringField(count->toJson(), "branch_id") == branchId) readback = count;
    // Read only for this branch's count, so a decision retained for another branch's count blocks
    // nothing here.
    if (readback) retained = controller.countReviewIntent();
    // A retained decision in either state is unsettled, so the tick and both buttons stay off
    // until it is resolved.
    inDoubt = retained && (retained->state == "PREPARED" || retained->state == "UNKNOWN");
    ready = !controller.busy() && controller.client() != nullptr && controller.response() != nullptr;
    // The key joins id and row version, so going from "c7:3" to "c7:4" clears the tick. This must
    // run before canDecide reads checked(), or a tick given to the old version would count for the
    // new one.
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
    new DecisionBarLayout(this, kRowFrom, {tick_, note_, cancel_, approve_});
    refresh();
}

void CountDecisionActions::refresh() {
    const CountDecisionState state(controller_, branchId_, decision_);
    // The page's layout shows the bar where it stands; shown here, it would stand at the page's corner meanwhile.
    if (!state.open()) hide();
    tick_->setText(L::tr(QStringLiteral("I reviewed the source and quantities"), QStringLiteral("راجعت المصدر والكميات")));
    {
        // Copying the value into the box is not a user's tick, so toggled stays quiet.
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
            // Read at the press, not at the refresh: setReason announces nothing, so a text
            // captured earlier could be out of date.
            const QString typed = reason.reason();
            return decideAndReload(controller, branch, decision,
                                   typed.isEmpty() ? std::nullopt : std::optional<std::string>(typed.toStdString()), false);
        });
    };
    // When deciding is not allowed, an empty action replaces the one set by an earlier refresh, so
    // no outdated decision stays attached.
    approve_->setOnPressed(approvable ? decide("APPROVE") : BusyButton::Action());
    cancel_->setOnPressed(state.canDecide ? decide("CANCEL") : BusyButton::Action());
    note_->setText(L::tr(QStringLiteral("A decision cannot be changed. A refused Count needs a fresh review before a new "
                                        "decision."),
                         QStringLiteral("القرار لا يتغير. الجرد المرفوض يحتاج مراجعة جديدة قبل قرار جديد.")));
}

// The strings are taken by value so that they live in the coroutine across its waits, whatever
// happens to the caller's.
QCoro::Task<void> decideAndReload(HumanAuthController* controller, std::string branchId, std::string decision,
                                  std::optional<std::string> reason, bool recover) {
    QPointer<HumanAuthController> guard(controller);
    QCoro::Task<void> reviewing = controller->reviewCount(std::move(decision), std::move(reason), recover);
    co_await std::move(reviewing);
    // The controller may be destroyed during the wait, so it is checked before being used again.
    if (!guard) co_return;
    QCoro::Task<void> loading = controller->loadPendingCounts(std::move(branchId));
    co_await std::move(loading);
}

}  // namespace tovera
