#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "features/accounting/assets/asset_reverse_dialog.h"
#include "ui/design/tv_button.h"

class QLineEdit;

namespace tovera {
class TextView;
}

namespace tovera::assets {

// The "Reason" field of an asset action, at most 500 characters, with "A
// reason is required." under it while its trimmed text is empty. Every
// keystroke tells whether it is blank.
class ReasonInput : public QWidget {
    Q_OBJECT
public:
    explicit ReasonInput(std::function<void(bool blank)> onChanged, QWidget* parent = nullptr);

    QString reason() const;
    bool blank() const;

private:
    void refresh();

    std::function<void(bool)> onChanged_;
    QLineEdit* field_;
    TextView* required_;
};

// How an asset dialog that sends its own request looks: its title, width and keys.
struct SendingDialog {
    QString title;
    int width = 512;
    QString key;
    QString cancelKey;
};
using SendingForm = std::function<QWidget*(const AccountingScope& scope, std::function<void(AssetOutcome)> close)>;

// Opens the dialog with the form `make` gives; the form's own button sends,
// the dialog's submit button stays hidden. Completes with the outcome, or
// none when cancelled.
QCoro::Task<std::optional<AssetOutcome>> showSendingDialog(QWidget* opener, AccountingScope scope, SendingDialog look, SendingForm make);

struct ReasonAction {
    QString title;
    QString body;
    QString confirmLabel;
    TvButtonKind kind = TvButtonKind::primary;
    // Sends the trimmed reason; the asset it answers closes the dialog.
    std::function<QCoro::Task<FixedAsset>(std::string reason)> send;
};

// The reason dialog of a decline or an undone disposal, keyed
// "asset-reason-dialog": it sends its own request and stays open on a refusal
// with the reason kept. Completes with the outcome, or none when cancelled.
QCoro::Task<std::optional<AssetOutcome>> askWithReason(QWidget* opener, AccountingScope scope, ReasonAction action);

}  // namespace tovera::assets
