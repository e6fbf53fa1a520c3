#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/submit_lock.h"
#include "ui/design/tv_button.h"

namespace tovera {

class BusyButton;
class TextView;

// The button of one accounting request. It runs one request at a time (a
// press while its lock is held is ignored), catches AccountingFailure only and
// shows its words under the button, keyed "submit-failure"; other errors pass
// on. After success it runs on-done; after an Unconfirmed failure
// on-unconfirmed, so the page reads again rather than sending the change twice.
// The lock, and with it the busy, lost and failed states, is the page's when
// the setup names one, so a button made again mid-request stays disarmed and
// the page still hears the answer; without one the button keeps its own.
class SubmitButton : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<void>()>;
    // The words for a failure, or none for the standard ones.
    using FailureText = std::function<std::optional<QString>(const AccountingFailure&)>;

    struct Setup {
        QString label;
        // None: the button is disabled.
        Action action;
        // Where to check after an unconfirmed change, in the language in force.
        std::optional<QString> list;
        std::function<void()> onUnconfirmed;
        std::function<void()> onDone;
        TvButtonKind kind = TvButtonKind::primary;
        bool stretch = false;
        FailureText failureText;
        QString key;
        // The page's lock; none: the button's own, which dies with it.
        SubmitLock* lock = nullptr;
    };

    explicit SubmitButton(Setup setup, QWidget* parent = nullptr);

    // What a press does; a failure other than an AccountingFailure reaches the caller.
    QCoro::Task<void> press();
    bool busy() const;
    // How this button's last change failed, if it did.
    const std::optional<AccountingFailure>& failure() const;
    BusyButton* button() const noexcept { return button_; }

private:
    QCoro::Task<void> run();
    void follow();
    void showFailure();

    Setup setup_;
    BusyButton* button_;
    TextView* failureLine_;
    SubmitLock* lock_;
};

}  // namespace tovera
