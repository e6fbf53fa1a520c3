#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "ui/tovera_language.h"

class QVBoxLayout;

namespace tovera {

class HumanAuthController;
class NoticeBanner;
class StatusChip;
class TextView;
class TvButton;

// A branch's Payment terminal policy, drawn from the session controller's
// state alone: the policy in force, a change waiting for the Main, and the
// buttons that ask for the next change or try an unfinished one again.
class PaymentPolicyPanel : public QWidget {
    Q_OBJECT
public:
    explicit PaymentPolicyPanel(HumanAuthController& controller, QWidget* parent = nullptr);

    // The words of a pending change's command state.
    static Words pendingWords(const std::string& commandState);

private:
    void refresh();
    // Rebuilds the enable buttons only when the branch's terminals changed.
    void showEnableButtons(bool shown, bool enabled);

    HumanAuthController& controller_;
    TextView* reading_;
    TextView* effective_;
    QWidget* state_;
    TextView* stateLabel_;
    StatusChip* chip_;
    NoticeBanner* pending_;
    TextView* pendingNote_;
    TextView* unreadable_;
    QWidget* enableButtons_;
    QVBoxLayout* enableLayout_;
    std::vector<std::pair<std::string, QString>> shownTerminals_;
    TextView* enableNote_;
    TvButton* disable_;
    TextView* unfinished_;
    TvButton* retry_;
};

}  // namespace tovera
