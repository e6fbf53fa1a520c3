/*
 * Switches between the sign-in page and the session page by whether the controller holds a login
 * response. A controller change, a finished sign-in and a request for the form all lead to
 * refresh(), which makes a new page only when the wanted one differs and otherwise lets the
 * session page refresh itself. One sign-in form serves both pages, so it is taken back here before
 * a page is replaced.
 */
#include "features/main/main_screen.h"

#include <QVBoxLayout>

#include "features/main/main_auth_controller.h"
#include "features/main/main_session_page.h"
#include "features/main/main_sign_in_form.h"
#include "ui/controls/busy_button.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/split_auth_page.h"
#include "ui/tovera_language.h"

namespace tovera {

MainScreen::MainScreen(MainAuthController& controller, std::function<void()> leave, AppPreferences& preferences,
                       OpenPrinter openPrinter, Navigate navigate, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      leave_(std::move(leave)),
      preferences_(preferences),
      openPrinter_(std::move(openPrinter)),
      navigate_(std::move(navigate)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    form_ = new MainSignInForm(controller_, this);
    // Hidden until a page takes it: as a visible child outside the layout it would be drawn over
    // the page.
    form_->hide();
    connect(form_, &MainSignInForm::signedIn, this, [this] {
        // Dropped before the refresh, so the session page shown next leaves the form out.
        formRequested_ = false;
        refresh();
    });
    connect(&controller_, &MainAuthController::changed, this, [this] { refresh(); });
    // The sign-in page's texts are fixed when it is made: a new language makes it anew.
    onLookChanged(this, [this] {
        if (shown_ != Page::signIn) return;
        // refresh() returns early when the wanted page is the one shown; with none recorded the
        // two differ and the page is built again. The session page listens for look changes
        // itself.
        shown_ = Page::none;
        refresh();
    });
    refresh();
}

void MainScreen::refresh() {
    form_->refresh();
    const Page wanted = controller_.loginResponse() ? Page::session : Page::signIn;
    if (wanted == shown_) {
        if (session_) session_->refresh();
        return;
    }
    shown_ = wanted;
    // The form moves between pages; it is taken back before the page it sits in goes.
    form_->hide();
    form_->setParent(this);
    // The old session page is about to be replaced, so the pointer is cleared first and stays null
    // while the sign-in page shows.
    session_ = nullptr;
    if (wanted == Page::session) {
        session_ = new MainSessionPage(MainSessionPage::Inputs{
            .controller = controller_,
            .form = *form_,
            .formRequested = [this] { return formRequested_; },
            .requestForm =
                [this] {
                    formRequested_ = true;
                    // The flag must be set before this: the session page reads it through
                    // formRequested while it rebuilds.
                    refresh();
                },
            .leave = leave_,
            .openPrinter = openPrinter_,
            .navigate = navigate_,
        });
        replaceHeld(layout_, page_, session_);
    } else {
        replaceHeld(layout_, page_, signInPage());
    }
}

QWidget* MainScreen::signInPage() {
    // The session page turns this off, since it tells the failure in its own notices; the shared
    // form has to be switched back here.
    form_->setShowsFailure(true);
    form_->show();
    auto* back = new BusyButton(ToveraLanguage::tr(QStringLiteral("Back to workspaces"), QStringLiteral("العودة لمساحات العمل")),
                                TvButtonKind::ghost, [leave = leave_]() -> QCoro::Task<void> {
                                    leave();
                                    co_return;
                                });
    back->setButtonKey(QStringLiteral("main-return-to-entry"));
    TvButtonStyle compact = tvButton(TvButtonKind::ghost);
    compact.bordered = true;
    compact.fontSize = 14;
    compact.fontWeight = QFont::Medium;
    back->setButtonStyle(compact);
    auto* page = new SplitAuthPage(
        SplitAuthSetup{
            .title = ToveraLanguage::tr(QStringLiteral("Main terminal"), QStringLiteral("المحطة الرئيسية")),
            .subtitle = ToveraLanguage::tr(
                QStringLiteral("This computer owns the branch: stock, orders, Count and the sync with the server."),
                QStringLiteral("هذا الجهاز يملك الفرع: المخزون والطلبات والجرد والمزامنة مع الخادم.")),
            .points = {ToveraLanguage::tr(QStringLiteral("Sales continue while the server is away; sync resumes by itself."),
                                          QStringLiteral("يستمر البيع أثناء غياب الخادم؛ وتستأنف المزامنة تلقائيًا.")),
                       ToveraLanguage::tr(
                           QStringLiteral("Secondary and Payment terminals connect to this Main on the local network."),
                           QStringLiteral("تتصل المحطات الثانوية ومحطات الدفع بهذه المحطة الرئيسية عبر الشبكة المحلية.")),
                       ToveraLanguage::tr(QStringLiteral("Main logout and new-day need a verified sync first."),
                                          QStringLiteral("الخروج من المحطة الرئيسية ويوم جديد يحتاجان مزامنة موثقة أولاً."))},
            .bulletPoints = true,
            .form = form_,
            .belowCard = back,
            .titleKey = QStringLiteral("main-screen-title"),
        },
        preferences_);
    page->setObjectName(QStringLiteral("main-not-ready"));
    return page;
}

}  // namespace tovera
