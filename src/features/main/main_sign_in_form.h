#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include "ui/sign_in_fields.h"

class QLineEdit;

namespace tovera {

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

    QLineEdit* accountNumber() const noexcept { return fields_.accountNumber(); }
    QLineEdit* username() const noexcept { return fields_.username(); }
    QLineEdit* password() const noexcept { return fields_.password(); }
    BusyButton* submitButton() const noexcept { return fields_.submitButton(); }

    // Validates and signs in; what the submit button and Enter in the password do.
    QCoro::Task<void> submit();

signals:
    // A sign-in from this form ended with an open runtime.
    void signedIn();

private:
    bool validate();

    MainAuthController& controller_;
    SignInFields fields_;
    TextView* note_;
    bool showsFailure_ = true;
};

}  // namespace tovera
