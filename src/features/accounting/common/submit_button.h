#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "features/accounting/common/accounting_failure.h"
#include "ui/design/tv_button.h"

namespace tovera {

class BusyButton;
class TextView;

// The button of one accounting request. It runs one request at a time (a
// press while busy is ignored), catches AccountingFailure only and shows its
// words under the button, keyed "submit-failure"; other errors pass on. After
// success it runs on-done; after an Unconfirmed failure on-unconfirmed, so
// the page reads again rather than sending the change twice.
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
    };

    explicit SubmitButton(Setup setup, QWidget* parent = nullptr);

    // What a press does; a failure other than an AccountingFailure reaches the caller.
    QCoro::Task<void> press();
    bool busy() const;
    const std::optional<AccountingFailure>& failure() const noexcept { return failure_; }
    BusyButton* button() const noexcept { return button_; }

private:
    QCoro::Task<void> run();
    void showFailure();

    Setup setup_;
    BusyButton* button_;
    TextView* failureLine_;
    std::optional<AccountingFailure> failure_;
};

}  // namespace tovera
