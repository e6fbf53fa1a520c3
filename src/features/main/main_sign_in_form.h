#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <array>

class QLineEdit;
class QVBoxLayout;

namespace tovera {

class BusyButton;
class MainAuthController;
class TextView;

// The Main's sign-in form: account number, terminal username and password,
// the notices and the submit button. It keeps what was typed across the
// page's rebuilds; the password is cleared as soon as it is sent.
class MainSignInForm : public QWidget {
    Q_OBJECT
public:
    explicit MainSignInForm(MainAuthController& controller, QWidget* parent = nullptr);

    // On the sign-in page the form shows the controller's failure; inside the
    // session page the page shows it above.
    void setShowsFailure(bool shows);
    // Follows the controller's state and the language.
    void refresh();

    QLineEdit* accountNumber() const noexcept { return fields_[0].edit; }
    QLineEdit* username() const noexcept { return fields_[1].edit; }
    QLineEdit* password() const noexcept { return fields_[2].edit; }
    BusyButton* submitButton() const noexcept { return submit_; }

    // Validates and signs in; what the submit button and Enter in the password do.
    QCoro::Task<void> submit();

signals:
    // A sign-in from this form ended with an open runtime.
    void signedIn();

private:
    struct Field {
        QLineEdit* edit;
        TextView* label;
        TextView* required;
    };

    Field makeField(QVBoxLayout* layout, bool secret);
    bool validate();

    MainAuthController& controller_;
    TextView* heading_;
    TextView* line_;
    std::array<Field, 3> fields_;
    QVBoxLayout* notices_;
    BusyButton* submit_;
    TextView* note_;
    bool showsFailure_ = true;
};

}  // namespace tovera
