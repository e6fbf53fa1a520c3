#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "features/pricing/payment_methods_controller.h"
#include "protocol/core/json.h"

class QComboBox;
class QLineEdit;
class QShowEvent;

namespace tovera {

class TvButton;
class TextView;

// One place the money may arrive: "none", "cash" or "bank:" + the account's id.
struct ArrivalChoice {
    QString first;
    QString second;
    QString value;
    QString key;
};

// The edited method is the Cash method, whose money always stays in the drawer.
bool cashMethod(const Json* method);
// Where the method's money arrives when the dialog opens.
QString startingArrival(const Json* method);
// Not set, Cash, each bank account, then the method's own account when the list lacks it.
std::vector<ArrivalChoice> arrivalChoices(const Json* method, const std::vector<Json>& banks);
// What to send for the arrival: none for the Cash method or an unchanged choice.
std::optional<PaymentArrival> arrivalToSend(bool cash, const QString& before, const QString& now);

// What the payment method dialog holds: the name, the type and where the
// money arrives, for adding a method (none) or editing one. It sends nothing;
// `changed` tells its dialog whether Save may be pressed.
class PaymentMethodFields : public QWidget {
    Q_OBJECT
public:
    PaymentMethodFields(const Json* method, const std::vector<Json>& banks, QWidget* parent = nullptr);

    // The trimmed name is 1 to 60 characters long.
    bool ok() const;
    MethodForm form() const;

signals:
    void changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setKind(std::string kind);
    void refreshWords();

    bool cash_;
    bool hasBanks_;
    QString arrivesBefore_;
    std::string kind_;
    QLineEdit* name_;
    TextView* nameLabel_;
    TextView* kindLabel_;
    TextView* arrivesLabel_;
    TextView* note_;
    TextView* noBanks_ = nullptr;
    TvButton* immediate_;
    TvButton* deferred_;
    QComboBox* arrives_;
    std::vector<ArrivalChoice> choices_;
};

// Opens the dialog over the context's window; the confirmed form, or none.
QCoro::Task<std::optional<MethodForm>> askPaymentMethod(QWidget* context, std::optional<Json> method,
                                                        std::vector<Json> banks);

}  // namespace tovera
