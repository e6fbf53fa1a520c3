#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "features/call_center/call_center_parts.h"
#include "features/call_center/human_call_center_controller.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {

class CallCenterInsuranceField;
class CallCenterRecheck;
class NoticeBanner;
class PageBody;
class ScheduledTimer;
class Scheduler;

// What the call-centre page keeps of its own besides the controller: the
// texts being typed, the chosen batch row and unit, and the layout it draws.
struct CallCenterPageState {
    HumanCallCenterController& controller;
    QLineEdit* customerSearch;
    QLineEdit* newName;
    QLineEdit* newPhone;
    QLineEdit* medicineSearch;
    QLineEdit* quantity;
    CallCenterInsuranceField* insurance;
    // The stock id of the chosen batch row, kept while that row is among the choices.
    std::optional<std::string> chosenStock;
    std::optional<std::string> chosenUnit;
    bool wide = true;
    // The window is as narrow as a phone's.
    bool phone = false;
    // Draws the page again after a change of this state.
    std::function<void()> redraw;

    const CallCenterChoice* chosenChoice() const;
    const TransferCatalogUnit* chosenUnitOf() const;
    // What the last press of a part of the page was refused for: it stands under that part until the part
    // is pressed again or what it refused is gone, so no notice comes above another part pressed.
    struct StandingProblem {
        std::string code;
        std::optional<SellFirstBatch> sellFirst;
        // The state of the refused request's row then, for CallCenterStep::request.
        std::string requestState;
    };
    // A part: its step, and its request for CallCenterStep::request.
    using PartKey = std::pair<CallCenterStep, std::string>;
    std::map<PartKey, StandingProblem> standing;
    // The controller's problem of a part last taken into `standing`, with its code.
    std::optional<std::pair<PartKey, std::string>> followed;
    // The notice of the controller's problem in the page last drawn, if a part shows it.
    QPointer<QWidget> currentNotice;

    // Takes the controller's problem of a press into `standing`, or its clearing at the next press of that part,
    // and drops the problems that outlived what they refused. False when the controller's problem is one of those.
    bool followProblem();
    // `part` alone, or with the problem standing for `step` under it (for CallCenterStep::request, the one of
    // the card of `request`). `around` spaces the problem from `part` (top) and the sides.
    QWidget* withProblemUnder(QWidget* part, CallCenterStep step, QMargins around = {0, 10, 0, 0}, const std::string& request = {});
};

// The call centre of one signed-in user: the branch row and stock line over
// the customer, medicines and order panels. It draws itself again at every
// change of the controller, keeping its text fields, and turns each step of
// the user into one operation of the controller. Requests whose outcome can
// still change are read again every 15 s; the customer search runs 400 ms
// after the last change of its text.
class HumanCallCenterScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCustomerSearchDelay{400};
    static constexpr int kWideFrom = 960;

    HumanCallCenterScreen(HumanCallCenterController& controller, Scheduler& scheduler, QWidget* parent = nullptr);
    ~HumanCallCenterScreen() override;

private:
    QLineEdit* field(const QString& key);
    void build();
    void render();
    void renderLater();
    QWidget* body(bool wide, int minimumHeight);
    QWidget* branchRow(bool wide);
    QWidget* stockLine();
    void customerTextChanged(const QString& text);

    HumanCallCenterController& controller_;
    Scheduler& scheduler_;
    KeptFields kept_;
    CallCenterPageState state_;
    std::unique_ptr<CallCenterRecheck> recheck_;
    std::unique_ptr<ScheduledTimer> customerSearch_;
    // The problem last said aloud, so a page drawn again does not say it again.
    std::optional<QString> announced_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    QPointer<NoticeBanner> banner_;
    QPointer<QWidget> content_;
    QVBoxLayout* contentLayout_ = nullptr;
    int minimumHeight_ = 0;
    bool rendering_ = false;
    bool renderQueued_ = false;
};

}  // namespace tovera
