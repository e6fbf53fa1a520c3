#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "features/journals/count_review_intents.h"
#include "protocol/counts/stock_count_readback.h"

class QCheckBox;

namespace tovera {

class BusyButton;
class HumanAuthController;
class TextView;

// The count review page's decision in the making: the tick "I reviewed the
// source and quantities", which belongs to one count version, and the
// optional reason, which stays for the page's life.
class CountDecision : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool checked() const noexcept { return checked_; }
    // Announces a change only when the value differs.
    void setChecked(bool checked);
    const QString& reason() const noexcept { return reason_; }
    // The text as typed; no change is announced, nothing on the page follows it.
    void setReason(QString reason) { reason_ = std::move(reason); }
    // Another count version clears the tick without announcing it: the snapshot
    // that tracks it is being drawn already.
    void track(std::optional<QString> key);

signals:
    void changed();

private:
    QString reason_;
    bool checked_ = false;
    std::optional<QString> tracked_;
};

// What the controller's count under review allows on the page of one branch,
// made afresh on every redraw; making it moves the decision's tick to the
// version it shows.
struct CountDecisionState {
    CountDecisionState(const HumanAuthController& controller, const std::string& branchId, CountDecision& decision);

    // The count under review when it is the branch's.
    std::optional<StockCountReadback> readback;
    std::optional<StoredCountReviewIntent> retained;
    bool inDoubt = false;
    bool ready = false;
    bool canDecide = false;

    bool open() const;
};

// Decides the count under review (with `recover`, settles the retained
// decision), then loads the branch's waiting counts again, as after every
// decision.
QCoro::Task<void> decideAndReload(HumanAuthController* controller, std::string branchId, std::string decision,
                                  std::optional<std::string> reason, bool recover);

// The action bar of the count under review: the tick, "Approve Count" and
// "Cancel Count", in a row from kRowFrom wide, else one under another. It
// follows the controller and the decision, and shows nothing while the
// branch's count is not open.
class CountDecisionActions : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowFrom = 720;

    CountDecisionActions(HumanAuthController& controller, std::string branchId, CountDecision& decision,
                         QWidget* parent = nullptr);

private:
    void refresh();

    HumanAuthController& controller_;
    std::string branchId_;
    CountDecision& decision_;
    QCheckBox* tick_;
    BusyButton* approve_;
    BusyButton* cancel_;
    TextView* note_;
};

}  // namespace tovera
