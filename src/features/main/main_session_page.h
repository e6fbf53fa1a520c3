#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "ui/controls/busy_button.h"

class QVBoxLayout;

namespace tovera {

class MainAuthController;
class MainSignInForm;

// The "Main synchronization and recovery" page of a signed-in Main: figure
// tiles, the session and day panel, the recovery actions and, on request, the
// sign-in form under the button that asks for it. It reads everything from
// the controller and is rebuilt on every change of it.
class MainSessionPage : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        MainAuthController& controller;
        // Shown under the sign-in button while the form is requested; the
        // screen owns it and takes it back before each rebuild.
        MainSignInForm& form;
        std::function<bool()> formRequested;
        std::function<void()> requestForm;
        std::function<void()> leave;
        // Opens the receipt printer panel over a page; shown only where this device prints receipts.
        std::function<QCoro::Task<void>(QWidget* context)> openPrinter;
        // Moves to another page of the Main.
        std::function<void(const QString& location)> navigate;
    };

    explicit MainSessionPage(Inputs inputs, QWidget* parent = nullptr);

    void refresh();

private:
    QWidget* build();
    std::vector<QWidget*> notices();
    // Why selling waits now, as the blocked notice words it; none once it can sell.
    std::vector<QString> salesBlockers() const;
    std::vector<QWidget*> tiles();
    QWidget* sessionPanel();
    QWidget* actionsPanel();
    BusyButton* tillsButton();
    BusyButton* actionButton(const QString& key, const QString& label, TvButtonKind kind, bool enabled,
                             BusyButton::Action run);

    Inputs inputs_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    // The key of the action whose press is running, if any.
    QString running_;
    // Whether the last build showed the sign-in form.
    bool formShown_ = false;
};

}  // namespace tovera
