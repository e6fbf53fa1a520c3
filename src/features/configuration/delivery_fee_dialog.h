#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "protocol/core/problem_details.h"
#include "protocol/sales/delivery_fee.h"
#include "ui/tovera_language.h"

class QLineEdit;
class QScrollArea;

namespace tovera {

class NoticeBanner;
class TextView;
class TvFormDialog;

// What the fee dialog's fields hold, untrimmed.
struct DeliveryFeeEntry {
    QString name;
    QString price;
    QString from;
    QString to;
};

// The first rule an entry breaks, or none when it may be saved; `overlap`
// when the rule broken is an overlap with another fee in use, the one
// broken rule the dialog shows.
struct DeliveryFeeCheck {
    std::optional<Words> problem;
    bool overlap = false;
};

// Checks an entry against the other fees in use. Ranges are half-open, so a
// range may start exactly where another ends.
DeliveryFeeCheck checkDeliveryFee(const DeliveryFeeEntry& entry, const std::vector<DeliveryFee>& others);

// "The delivery fees could not be read or saved. Check the internet and try again."
const Words& deliveryFeesFailedText();
// The words for a refusal of the service, for the panel and the dialog alike.
Words deliveryFeesProblemText(const ProblemDetails& problem);
// The words of an error: a service refusal's, else (logged) the failed text.
Words deliveryFeesFailure(const std::exception_ptr& error);

// The dialog's content: the four fields, the banner or note, and the save
// that keeps the dialog open with the fields as typed when it fails.
class DeliveryFeeForm : public QWidget {
    Q_OBJECT
public:
    // Given the trimmed name and price and the bounds, none when empty.
    using Save = std::function<QCoro::Task<void>(std::string name, std::string price, std::optional<std::string> fromKm,
                                                 std::optional<std::string> toKm)>;

    DeliveryFeeForm(const std::optional<DeliveryFee>& edited, std::vector<DeliveryFee> others, Save save,
                    QWidget* parent = nullptr);

    // Binds the dialog's buttons, which the form enables and closes.
    void attach(TvFormDialog& dialog);
    QCoro::Task<void> save();
    bool saving() const noexcept { return saving_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DeliveryFeeEntry entry() const;
    void refresh();
    // Grows the dialog with the banner, up to a height that then scrolls.
    void fitHeight();

    std::vector<DeliveryFee> others_;
    Save save_;
    QWidget* inner_;
    QScrollArea* scroll_;
    QLineEdit* name_;
    QLineEdit* price_;
    QLineEdit* from_;
    QLineEdit* to_;
    NoticeBanner* banner_;
    TextView* note_;
    TvFormDialog* dialog_ = nullptr;
    bool saving_ = false;
    std::optional<Words> saveProblem_;
};

// Shows the add dialog (none edited) or the edit dialog over the context's
// window; true only when a save succeeded and closed it.
QCoro::Task<bool> showDeliveryFeeDialog(QWidget* context, std::optional<DeliveryFee> edited,
                                        std::vector<DeliveryFee> others, DeliveryFeeForm::Save save);

}  // namespace tovera
