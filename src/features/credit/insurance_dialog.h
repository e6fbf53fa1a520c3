#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/credit/insurance_details.h"

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace tovera {

class NoticeBanner;
class TextView;
class TvButton;

struct InsuranceDialogRequest {
    CreditContext credit;
    QString currency;
    std::optional<InsuranceDetails> initial;
    QString customerName;  // the default member name
    bool phone = false;    // a full page instead of a dialog
    QString subtitle;      // of the page
};

// The insurance details of one Insurance payment line: company, co-pay, card,
// member and approval, with the split they give worked out as the cashier types.
class InsuranceDialog : public QWidget {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<InsuranceDetails>)>;

    InsuranceDialog(InsuranceDialogRequest request, Done done, QWidget* parent = nullptr);

    // What "Use these details" would close with now; none while a check fails.
    std::optional<InsuranceDetails> chosen() const;

private:
    struct Shown;

    bool locked() const;
    QString copayText() const;
    bool market() const;
    bool notPriced() const;
    QString companyName() const;
    Shown shown() const;

    void chooseCompany(int index);
    void refresh();
    void refreshAmounts(const Shown& shown);
    void use();

    InsuranceDialogRequest request_;
    Done done_;
    CreditCompany company_;
    bool errorsShown_ = false;

    QComboBox* companies_ = nullptr;
    TextView* lockedName_ = nullptr;
    TextView* copayLabel_;
    QLineEdit* copay_;
    QLineEdit* card_;
    QLineEdit* member_;
    QLineEdit* approval_;
    TextView* approvalLabel_;
    TextView* cardError_;
    TextView* memberError_;
    TextView* approvalError_;
    TextView* copayError_;
    QVBoxLayout* amounts_;
    NoticeBanner* blocked_;
    TvButton* use_;
    TvButton* cancel_;
};

// Opens the dialog (or, for a phone, the full page) and completes with the
// chosen details, or none when it was cancelled, dismissed or went away.
QCoro::Task<std::optional<InsuranceDetails>> askInsuranceDetails(QWidget* context, InsuranceDialogRequest request);

}  // namespace tovera
