/*
 * Ties a page to one particular sign-in and replaces it when that sign-in ends or changes. The
 * host listens to the session, asks its page factory for a page per login, and shows a fallback
 * text when none can be bound. On a change the old page is ended first, then the new one is made,
 * then the widgets are swapped.
 */
#include "features/auth/login_bound_page.h"

#include <QVBoxLayout>

#include <utility>

#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

// A coroutine of its own, so nothing it uses lives in a lambda that may go first.
QCoro::Task<void> handProblem(QPointer<HumanAuthController> session, HumanAuthController::Login login,
                              ProblemDetails problem) {
    // With the session gone there is nobody to handle the problem, so it is dropped.
    if (!session) co_return;
    QCoro::Task<void> handled = session->handleSetupAuthentication(std::move(login), std::move(problem));
    co_await std::move(handled);
}

}  // namespace

LoginBinding bindLogin(HumanAuthController& session, HumanAuthController::Login login) {
    QPointer<HumanAuthController> guarded(&session);
    // The check holds the login weakly, so it does not by itself keep an ended login alive.
    std::weak_ptr<const HumanLoginResponse> kept = login;
    return {
        .login = login,
        .isCurrent =
            [guarded, kept] {
                const auto bound = kept.lock();
                // Compares the response object, not the user: if the same user signs in again and
                // gets a new response, the older binding is no longer current.
                return guarded && !guarded->disposed() && bound && guarded->response() == bound;
            },
        .onSessionProblem = [guarded, login](ProblemDetails problem) {
            return handProblem(guarded, login, std::move(problem));
        },
        .allBranches = [guarded]() -> std::vector<OwnerBranch> {
            return guarded ? guarded->branches() : std::vector<OwnerBranch>{};
        },
    };
}

LoginBoundPage::LoginBoundPage(HumanAuthController::Login login, std::function<void()> dispose,
                               std::function<void()> release, QWidget* parent)
    : QWidget(parent), login_(std::move(login)), dispose_(std::move(dispose)), release_(std::move(release)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

LoginBoundPage::~LoginBoundPage() {
    // The screen goes before end() because child widgets would otherwise be deleted only after
    // this body, when what they use has been disposed and released. release_ is called unchecked,
    // so it must be callable.
    delete screen_.data();
    end();
    release_();
}

void LoginBoundPage::end() {
    if (!dispose_) return;
    // Emptied before the call, so the host's end() followed by the destructor's, or a nested call,
    // disposes only once.
    std::function<void()> dispose = std::exchange(dispose_, nullptr);
    dispose();
}

void LoginBoundPage::setScreen(QWidget* screen) {
    delete screen_.data();
    screen_ = screen;
    layout()->addWidget(screen);
}

LoginBoundHost::LoginBoundHost(HumanAuthController& session, BoundPages pages, QWidget* parent)
    : QWidget(parent), session_(session), pages_(std::move(pages)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&session_, &HumanAuthController::changed, this, &LoginBoundHost::refresh);
    onLookChanged(this, [this] { retranslate(); });
    refresh();
}

void LoginBoundHost::refresh() {
    const HumanAuthController::Login& login = session_.response();
    const bool bindable = login != nullptr && session_.client() != nullptr && pages_.hasJournal(session_);
    // Any session change lands here; a page already bound to this login is kept, with whatever the
    // user has entered.
    if (bindable && page_ && page_->login() == login) return;
    if (!bindable && showsUnavailable_) return;
    showsUnavailable_ = !bindable;
    // The old controller is disposed before the new one reads; its page goes after this event.
    if (page_) page_->end();
    page_ = bindable ? pages_.make(session_, login) : nullptr;
    // held_ still refers to the old widget although page_ has moved on, which lets the swap remove
    // it.
    replacePage(layout_, held_, bindable ? page_.data() : unavailableText());
}

QWidget* LoginBoundHost::unavailableText() const {
    auto* text = new TextView(ToveraLanguage::tr(pages_.unavailable), TvTextStyle{});
    text->setAlignment(Qt::AlignHCenter);
    text->setObjectName(QStringLiteral("bound-page-unavailable"));
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    column->addWidget(text);
    if (pages_.link) {
        auto* link = new TvButton(tvButton(TvButtonKind::secondary), ToveraLanguage::tr(pages_.link->label));
        link->setObjectName(pages_.link->key);
        connect(link, &QPushButton::clicked, this, [this] { pages_.link->onPressed(); });
        column->addSpacing(16);
        column->addWidget(link, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return holder;
}

void LoginBoundHost::retranslate() {
    // While a bound page is showing, neither lookup is expected to match, so only the fallback's
    // texts are rewritten, in place.
    if (auto* text = findChild<TextView*>(QStringLiteral("bound-page-unavailable"))) {
        text->setText(ToveraLanguage::tr(pages_.unavailable));
    }
    if (pages_.link) {
        if (auto* link = findChild<TvButton*>(pages_.link->key)) link->setText(ToveraLanguage::tr(pages_.link->label));
    }
}

}  // namespace tovera
