#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <string>

#include "ui/sign_in_fields.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {

class AppPreferences;
class BusyButton;
class HumanAuthController;
class OverviewInsights;
class TextView;

// The user-account sign-in form: account number, user name and password, the
// failure and service-address notices and the submit button. The password is
// cleared before anything is sent; the other two stay for another try.
class HumanSignInForm : public QWidget {
    Q_OBJECT
public:
    // `landing` is called with a route after a sign-in that should open elsewhere.
    HumanSignInForm(HumanAuthController& controller, bool accounting, std::function<void(const QString&)> landing,
                    QWidget* parent = nullptr);

    void refresh();
    QLineEdit* accountNumber() const noexcept { return fields_.accountNumber(); }
    QLineEdit* username() const noexcept { return fields_.username(); }
    QLineEdit* password() const noexcept { return fields_.password(); }
    BusyButton* submitButton() const noexcept { return fields_.submitButton(); }
    QCoro::Task<void> submit();

private:
    bool validate();

    HumanAuthController& controller_;
    bool accounting_;
    std::function<void(const QString&)> landing_;
    SignInFields fields_;
};

struct HumanScreenSetup {
    HumanAuthController& controller;
    AppPreferences& preferences;
    bool warehouse = false;
    bool accounting = false;
    // What "Back to workspaces" does.
    std::function<void()> leave;
    // Goes to a route after the current event.
    std::function<void(const QString&)> navigate;
};

// "/human": the sign-in page while nobody is signed in, then the overview, or
// the first section the account opens. Also the sign-in page of the warehouse
// and accounting workspaces.
class HumanScreen : public QWidget {
    Q_OBJECT
public:
    explicit HumanScreen(HumanScreenSetup setup, QWidget* parent = nullptr);

    HumanSignInForm& form() const noexcept { return *form_; }

private:
    enum class Shown { none, signIn, overview, closed, unreadable, leaving, handedOver };
    void refresh();
    QWidget* signInPage();
    QWidget* overview();

    HumanScreenSetup setup_;
    HumanSignInForm* form_;
    QVBoxLayout* layout_;
    QWidget* page_ = nullptr;
    Shown shown_ = Shown::none;
    std::string overviewFor_;
    OverviewInsights* overview_ = nullptr;
};

}  // namespace tovera
