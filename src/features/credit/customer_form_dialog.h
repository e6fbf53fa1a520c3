#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "protocol/core/json.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {

class TextView;
class TvFormDialog;

// The normalised ID number, none for a blank text; fails with the format
// failure "national id" (digits, not 14 of them) or "passport".
std::optional<std::string> customerIdNumber(const QString& text);
// None when customerIdNumber takes the text, else the sentence that says why.
std::optional<QString> customerIdNumberProblem(const QString& text, bool arabic);
// Blanks, dashes and brackets removed; none unless 7 to 15 digits remain, after an optional "+".
std::optional<std::string> customerPhone(const QString& text);

struct CustomerFormResult {
    Json fields;
    std::vector<Json> addresses;
};

// The counter's customer form: a new customer (name, phone, ID number and
// addresses), or only the phone and ID number of the chosen customer.
class CustomerForm : public QWidget {
    Q_OBJECT
public:
    // `customer` is the customer's row when changing one, none for a new customer.
    CustomerForm(std::optional<Json> customer, bool phoneAndIdOnly, QWidget* parent = nullptr);
    ~CustomerForm() override;

    // The result, or none with the problem shown in the form.
    std::optional<CustomerFormResult> save();

    QString title() const;
    QString saveLabel() const;

private:
    struct Address;

    void addAddress();
    void removeAddress(Address* address);
    void renumber();
    std::optional<QString> problem(const std::optional<std::string>& phone) const;

    std::optional<Json> customer_;
    bool phoneAndIdOnly_;
    QLineEdit* name_ = nullptr;
    QLineEdit* phone_;
    QLineEdit* idNumber_;
    std::vector<std::unique_ptr<Address>> addresses_;
    QVBoxLayout* addressColumn_ = nullptr;
    TextView* problem_;
};

// Opens the form as a dialog over the context's window; none when cancelled or dismissed.
QCoro::Task<std::optional<CustomerFormResult>> showCustomerForm(QWidget* context, std::optional<Json> customer,
                                                                bool phoneAndIdOnly);

}  // namespace tovera
