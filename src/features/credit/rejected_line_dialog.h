#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

class QLineEdit;

namespace tovera {

struct CreditScope;
class SubmitButton;
class TextView;
class TvButton;

// One claim line the company refused in the payment being entered; only the
// line id, amount and reason go to the service, the rest is shown.
struct RejectedLine {
    QString claimLineId;
    QString orderNumber;
    QString memberAndDay;
    QString lineClaimed;
    QString amount;
    QString reason;
};

// The lines of a claim a company may refuse: sales not returned whose order
// has no return line in the same claim, in the claim's order.
std::vector<Json> rejectableLines(const Json& claim);

// Picks one line of a claim, the amount refused on it and why. The amount
// stays within what the line claimed less what was rejected on it before and
// what this payment already picked for it.
class RejectedLineForm : public QWidget {
    Q_OBJECT
public:
    using Close = std::function<void(std::optional<RejectedLine>)>;

    RejectedLineForm(const CreditScope& scope, bool fullScreen, std::vector<Json> lines,
                     std::vector<RejectedLine> taken, Close close, QWidget* parent = nullptr);

    // What may still be rejected on the picked line; 0 without one.
    BigInteger room() const;
    std::optional<QString> problem() const;

private:
    const Json* line() const;
    void refresh();

    const CreditScope& scope_;
    std::vector<Json> lines_;
    std::vector<RejectedLine> taken_;
    Close close_;
    std::optional<QString> lineId_;
    QLineEdit* amount_;
    QLineEdit* reason_;
    TextView* claimed_;
    TextView* problemLine_;
    TvButton* add_ = nullptr;
};

// Opens the form over the payment screen; a tap beside it dismisses it.
QCoro::Task<std::optional<RejectedLine>> showRejectedLineDialog(QWidget* opener, const CreditScope& scope,
                                                                std::vector<Json> lines,
                                                                std::vector<RejectedLine> taken);

}  // namespace tovera
