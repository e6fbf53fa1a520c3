#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "features/auth/auth_controller.h"
#include "ui/tovera_language.h"

class QVBoxLayout;

namespace tovera {

// What a workflow's controller is given to act for one login and no other.
struct LoginBinding {
    HumanAuthController::Login login;
    // The session's login is still this very object; a new sign-in, even as
    // the same user, is another one.
    std::function<bool()> isCurrent;
    // A call of this login met `problem`: a 401 while it is current ends the session.
    std::function<QCoro::Task<void>(ProblemDetails)> onSessionProblem;
    // The branches the session holds for the user now.
    std::function<std::vector<OwnerBranch>()> allBranches;
};

// The binding of `login` to `session`, which must outlive every call of it
// unless it is gone (then the login is no longer current).
LoginBinding bindLogin(HumanAuthController& session, HumanAuthController::Login login);

// A page made for one login: it holds the workflow's controller and the screen
// over it. Going away, it deletes the screen first, so the screen releases its
// fields, then ends the controller; work of the controller still running
// finds it disposed and its login no longer current.
class LoginBoundPage : public QWidget {
    Q_OBJECT
public:
    // `dispose` disposes the controller; `release` then lets it go.
    LoginBoundPage(HumanAuthController::Login login, std::function<void()> dispose, std::function<void()> release,
                   QWidget* parent = nullptr);
    ~LoginBoundPage() override;

    const HumanAuthController::Login& login() const noexcept { return login_; }
    QWidget* screen() const { return screen_; }
    void setScreen(QWidget* screen);
    // Disposes the controller now, once, while the page itself may still be
    // on the stack of the event that ended it.
    void end();

private:
    HumanAuthController::Login login_;
    std::function<void()> dispose_;
    std::function<void()> release_;
    QPointer<QWidget> screen_;
};

// A button under the unavailable text that leads elsewhere.
struct UnavailableLink {
    Words label;
    QString key;
    std::function<void()> onPressed;
};

// One workflow as its route host shows it. `Controller` is a QObject with `dispose()`.
template <class Controller>
struct BoundWorkflow {
    // Shown, centred, while no page can be bound.
    Words unavailable;
    std::optional<UnavailableLink> link;
    // The workflow's journal exists in this session.
    std::function<bool(const HumanAuthController&)> hasJournal;
    // The controller for exactly this binding's login, over the session's client and journal.
    std::function<std::unique_ptr<Controller>(HumanAuthController&, LoginBinding)> controller;
    // The first load the bound page starts itself, if the workflow has one there.
    std::function<void(Controller&)> start;
    std::function<QWidget*(Controller&)> screen;
};

// A workflow with its controller type erased, as the host keeps it.
struct BoundPages {
    Words unavailable;
    std::optional<UnavailableLink> link;
    std::function<bool(const HumanAuthController&)> hasJournal;
    std::function<LoginBoundPage*(HumanAuthController&, HumanAuthController::Login)> make;
};

template <class Controller>
BoundPages boundPages(BoundWorkflow<Controller> workflow) {
    auto shared = std::make_shared<BoundWorkflow<Controller>>(std::move(workflow));
    return {shared->unavailable, shared->link, shared->hasJournal,
            [shared](HumanAuthController& session, HumanAuthController::Login login) {
                std::unique_ptr<Controller> made = shared->controller(session, bindLogin(session, login));
                Controller* controller = made.release();
                // Deleted later: a step of it may be on the stack that ended the page.
                auto* page = new LoginBoundPage(
                    std::move(login), [controller] { controller->dispose(); },
                    [controller] {
                        // A controller that counts its running steps goes once the last one ends.
                        if constexpr (requires { controller->release(); }) {
                            controller->release();
                        } else {
                            controller->deleteLater();
                        }
                    });
                if (shared->start) shared->start(*controller);
                page->setScreen(shared->screen(*controller));
                return page;
            }};
}

// The route host of a workflow: while a user is signed in and the session has
// its client and the workflow's journal, the page bound to the current login,
// replaced when the login object changes; otherwise the unavailable text.
class LoginBoundHost : public QWidget {
    Q_OBJECT
public:
    LoginBoundHost(HumanAuthController& session, BoundPages pages, QWidget* parent = nullptr);

    // None while the unavailable text shows.
    LoginBoundPage* page() const { return page_; }

private:
    void refresh();
    QWidget* unavailableText() const;
    void retranslate();

    HumanAuthController& session_;
    BoundPages pages_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    QPointer<LoginBoundPage> page_;
    bool showsUnavailable_ = false;
};

}  // namespace tovera
