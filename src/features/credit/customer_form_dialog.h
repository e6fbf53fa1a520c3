#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "features/credit/customer_form_state.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace tovera {

class NoticeBanner;
class TextView;

// The one form that adds or changes a customer: name, phone and ID number,
// and as its opener allows the active switch, the discount, buying on
// account and the addresses; or only the phone and ID number of a customer.
class CustomerForm : public QWidget {
    Q_OBJECT
public:
    explicit CustomerForm(CustomerFormUse use, QWidget* parent = nullptr);
    ~CustomerForm() override;

    // The result, or none with the problem shown in the form.
    std::optional<CustomerFormResult> save();

    const CustomerFormState& state() const noexcept { return state_; }
    QString title() const;
    QString saveLabel() const;
    // The problem line, taken out of the form for an opener that shows it where the form scrolls
    // it out of view; the form still fills and shows it.
    TextView* takeProblem();

signals:
    // A part appeared or went: the form's height changed.
    void reshaped();

private:
    struct AddressBox;

    QLineEdit* field(const QString& key, bool ltr, QString* kept);
    void buildSections(QVBoxLayout* column);
    void addAddress();
    void removeAddress(AddressBox* box);
    void refresh();

    CustomerFormState state_;
    // The parts a switch or the discount kind shows and hides; null when the form has none.
    QComboBox* discountKind_ = nullptr;
    QLineEdit* discountValue_ = nullptr;
    QWidget* discountValueField_ = nullptr;
    TextView* discountValueLabel_ = nullptr;
    QCheckBox* discountActive_ = nullptr;
    QWidget* discountActiveRow_ = nullptr;
    NoticeBanner* pointsOff_ = nullptr;
    QWidget* creditLimitField_ = nullptr;
    std::vector<std::unique_ptr<AddressBox>> addresses_;
    QVBoxLayout* addressColumn_ = nullptr;
    TextView* problem_;
};

// Opens the form over the context's window; none when cancelled, dismissed or
// closed as the context went away.
// With the discount on a phone-wide window it fills the window.
QCoro::Task<std::optional<CustomerFormResult>> showCustomerForm(QWidget* context, CustomerFormUse use);

}  // namespace tovera
