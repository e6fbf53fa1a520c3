#pragma once

#include <QWidget>

#include <optional>

#include "features/call_center/call_center_parts.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {

class CallCenterOrderIntent;
class HumanCallCenterController;
class TextView;

// "Insurance · <company> · Co-pay 15%" of a sent request; none without
// insurance or without the service's copy of the company.
std::optional<QString> callCenterInsuranceLabel(bool arabic, const CallCenterOrderIntent& intent);

// What the company and the patient pay of an insured order's total, as money
// in `currency`: the patient pays the co-pay of the goods and the whole
// delivery fee.
struct CallCenterShares {
    QString company;
    QString patient;
};
std::optional<CallCenterShares> callCenterShares(const CallCenterOrderIntent& intent, const QString& total,
                                                 const std::string& currency);

// The order's insurance company and the details typed from the patient's
// card; empty while the pharmacy has no active insurance company. The inputs
// follow the controller's values at every refresh.
class CallCenterInsuranceField : public QWidget {
    Q_OBJECT
public:
    explicit CallCenterInsuranceField(HumanCallCenterController& controller, QWidget* parent = nullptr);

    // Draws the field again from the controller, side by side when `wide`.
    void refresh(bool wide);

private:
    QLineEdit* input(const QString& key);
    void pass();

    HumanCallCenterController& controller_;
    QLineEdit* copay_;
    QLineEdit* card_;
    QLineEdit* member_;
    QLineEdit* approval_;
    KeptFields kept_;
    QVBoxLayout* column_;
};

}  // namespace tovera
