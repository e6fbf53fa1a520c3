/*
 * Gathers what credit pages need from the accounting session into one scope, and hosts a page that
 * is built afresh when the login or the language changes. The session's and the look's change
 * signals both lead to refresh(), which compares against what is shown, makes a new scope and
 * swaps the page. Without a scope a blank widget takes the page's place.
 */
#include "features/credit/credit_host.h"

#include <QVBoxLayout>

#include "features/accounting/common/accounting_session.h"
#include "features/credit/credit_api.h"
#include "features/credit/credit_scope.h"
#include "features/accounting/common/accounting_http.h"
#include "protocol/core/problem_details.h"
#include "protocol/identity/user_identity.h"
#include "transport/human_cloud_client.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

std::shared_ptr<CreditScope> creditScopeOf(AccountingSession& session, AccountingDevice device,
                                           std::function<void(const QString&)> navigate) {
    const AccountingSession::Login& login = session.login();
    // The problem handler keeps this bare pointer, so the session must outlive the scope and its
    // requests.
    AccountingSession* held = &session;
    std::optional<AccountingHttp> http =
        AccountingHttp::of(session.client(), login, [held](ProblemDetails problem) -> QCoro::Task<void> {
            // The capture is read before the first suspension; after that the coroutine uses only
            // its own locals, so it does not depend on the lambda object still existing.
            QCoro::Task<void> ending = held->sessionProblem(held->login(), std::move(problem));
            co_await std::move(ending);
        });
    // The login is dereferenced further down, only after a client was obtained for it.
    if (!http) return nullptr;
    auto scope = std::make_shared<CreditScope>();
    scope->api = std::make_shared<HttpCreditApi>(*std::move(http));
    scope->currency = creditCurrency(session.branches());
    for (const OwnerBranch& branch : session.branches()) {
        scope->branches.emplace_back(QString::fromStdString(branch.id()), QString::fromStdString(branch.name()));
    }
    scope->userName = QString::fromStdString(login->user().displayName());
    scope->device = std::move(device);
    scope->navigate = std::move(navigate);
    return scope;
}

CreditHost::CreditHost(AccountingSession& session, AccountingDevice device,
                       std::function<void(const QString&)> navigate, Page page, QWidget* parent)
    : QWidget(parent),
      session_(session),
      device_(std::move(device)),
      navigate_(std::move(navigate)),
      page_(std::move(page)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&session_, &AccountingSession::changed, this, [this] { refresh(); });
    connect(&ToveraLook::instance(), &ToveraLook::changed, this, [this] { refresh(); });
    refresh();
}

void CreditHost::refresh() {
    const AccountingSession::Login& login = session_.login();
    const bool arabic = ToveraLanguage::isArabic();
    // Other changes leave the page alone, which keeps what the user has typed. shown_ forces the
    // first build even when there is no login yet.
    if (shown_ && login.get() == shownLogin_ && arabic == shownArabic_) return;
    // Recorded before the page is built, so a change signal during the build with the same login
    // and language returns at once.
    shown_ = true;
    shownLogin_ = login.get();
    shownArabic_ = arabic;
    std::shared_ptr<CreditScope> scope = creditScopeOf(session_, device_, navigate_);
    if (!scope) {
        replacePage(layout_, held_, new QWidget);
        return;
    }
    QWidget* page = page_(*scope);
    // The page reads its scope until it is gone.
    connect(page, &QObject::destroyed, page, [scope] {});
    replacePage(layout_, held_, page);
}

}  // namespace tovera
