#pragma once

#include <QWidget>

#include <functional>

#include <QCoro/QCoroTask>

class QVBoxLayout;

namespace tovera {

class AppPreferences;
class MainAuthController;
class MainSessionPage;
class MainSignInForm;

// The page at "/main": the Main's sign-in page while no Main is signed in,
// else its synchronisation and recovery page. It owns only its form; all it
// shows comes from the controller, and it rebuilds on every change of it.
class MainScreen : public QWidget {
    Q_OBJECT
public:
    // Opens this computer's receipt printer panel over the page.
    using OpenPrinter = std::function<QCoro::Task<void>(QWidget* context)>;
    // Moves to another page of the Main.
    using Navigate = std::function<void(const QString& location)>;

    // `leave` goes back to the workspace chooser.
    MainScreen(MainAuthController& controller, std::function<void()> leave, AppPreferences& preferences,
               OpenPrinter openPrinter, Navigate navigate = {}, QWidget* parent = nullptr);

    MainSignInForm* form() const noexcept { return form_; }

private:
    enum class Page { none, signIn, session };

    void refresh();
    QWidget* signInPage();

    MainAuthController& controller_;
    std::function<void()> leave_;
    AppPreferences& preferences_;
    OpenPrinter openPrinter_;
    Navigate navigate_;
    QVBoxLayout* layout_;
    MainSignInForm* form_;
    bool formRequested_ = false;
    Page shown_ = Page::none;
    QWidget* page_ = nullptr;
    MainSessionPage* session_ = nullptr;
};

}  // namespace tovera
