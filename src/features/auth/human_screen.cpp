/*
 * Builds the user-account screen and decides what it shows from the controller's sign-in state.
 * Each controller change reaches the form first, which redraws its texts and notices, and then the
 * screen, whose refresh() picks one state and swaps the page only when that state or the signed-in
 * user differs. A single form lives as long as the screen and is lent to each sign-in page, so it
 * has to be taken back before that page is replaced. After a login the form itself may send
 * call-centre staff to another route.
 */
#include "features/auth/human_screen.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "features/auth/auth_controller.h"
#include "features/auth/overview_insights.h"
#include "features/auth/user_account_parts.h"
#include "features/auth/user_rights.h"
#include "frames/section_pages.h"
#include "protocol/core/failures.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/service_address_notice.h"
#include "ui/sign_in_fields.h"
#include "ui/split_auth_page.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

// Every language but Arabic falls back to English, so error texts are requested as "ar" or "en"
// only.
QString languageCode() { return ToveraLanguage::isArabic() ? QStringLiteral("ar") : QStringLiteral("en"); }

}  // namespace

HumanSignInForm::HumanSignInForm(HumanAuthController& controller, bool accounting,
                                 std::function<void(const QString&)> landing, QWidget* parent)
    : QWidget(parent), controller_(controller), accounting_(accounting), landing_(std::move(landing)),
      fields_(this, {QStringLiteral("human-signin-title"),
                     {QStringLiteral("human-login-account"), QStringLiteral("human-login-username"),
                      QStringLiteral("human-login-password")},
                     QStringLiteral("human-login-submit")}) {
    connect(&controller_, &HumanAuthController::changed, this, [this] { refresh(); });
    onLookChanged(this, [this] { refresh(); });
    // The fields are created with keys alone; this first call gives them their texts, action and
    // notices.
    refresh();
}

void HumanSignInForm::refresh() {
    const SignInFields::Texts texts{
        {QStringLiteral("Sign in"), QStringLiteral("تسجيل الدخول")},
        {QStringLiteral("Online configuration and owner branch readback happen after sign in."),
         QStringLiteral("قراءة الإعدادات وفروع المالك تتم بعد تسجيل الدخول.")},
        {Words{QStringLiteral("Account number"), QStringLiteral("رقم الحساب")},
         Words{QStringLiteral("Username"), QStringLiteral("اسم المستخدم")},
         Words{QStringLiteral("Password"), QStringLiteral("كلمة المرور")}},
        {QStringLiteral("Sign in"), QStringLiteral("تسجيل الدخول")},
    };
    // Without a client the action stays empty, so the button has no submit() to run and the
    // missing-address notice below tells the user why.
    BusyButton::Action submitting;
    if (controller_.client()) submitting = [this] { return submit(); };
    fields_.show(texts, controller_.busy(), std::move(submitting));
    std::vector<QWidget*> notices;
    // Both notices can apply at once, and the login failure then comes first. The list is passed
    // on even when empty.
    if (const std::optional<QString> failure = controller_.localizedError(languageCode())) {
        notices.push_back(userFailure(*failure, QStringLiteral("auth-error")));
    }
    if (!controller_.client()) notices.push_back(serviceAddressMissingBanner());
    fields_.showNotices(notices);
}

bool HumanSignInForm::validate() {
    // Only an empty field is missing; spaces are something typed.
    return fields_.markMissing([](const QString& text) { return text.isEmpty(); });
}

// Sends one login attempt and, outside accounting, may move the user on to the call centre. A
// failed login is not reported here: refresh() shows it from the controller's localizedError().
QCoro::Task<void> HumanSignInForm::submit() {
    if (!validate()) co_return;
    // The request copies the three texts, so it has to be built before the password field is
    // cleared.
    HumanLoginRequest request{accountNumber()->text().toStdString(), username()->text().toStdString(),
                              password()->text().toStdString()};
    password()->clear();
    // The form can be destroyed while the login is pending. The guard is tested before accounting_
    // because reading any member of a deleted form would be invalid.
    QPointer<HumanSignInForm> self(this);
    QCoro::Task<void> signingIn = controller_.login(std::move(request));
    co_await std::move(signingIn);
    if (!self || accounting_) co_return;
    // A staff member who opens the call centre but not the reports works there.
    if (controller_.signedIn() && !controller_.isOwner() && controller_.opens("call_center") &&
        !controller_.opens("reports")) {
        landing_(userSectionInfo(UserSection::callCenter).route);
    }
}

// setup_ is declared first in the class, so it is already filled when the form is built from its
// members. The form starts hidden under the screen and appears only once signInPage() places it.
HumanScreen::HumanScreen(HumanScreenSetup setup, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)),
      form_(new HumanSignInForm(setup_.controller, setup_.accounting, setup_.navigate, this)),
      layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("human-screen"));
    layout_->setContentsMargins(0, 0, 0, 0);
    form_->hide();
    connect(&setup_.controller, &HumanAuthController::changed, this, [this] { refresh(); });
    // The sign-in page's texts are fixed when it is made: a new language makes it anew.
    onLookChanged(this, [this] {
        // Resetting shown_ to none is what gets refresh() past its same-page check, which would
        // otherwise keep the page in the old language. The other pages are left alone here.
        if (shown_ != Shown::signIn) return;
        shown_ = Shown::none;
        refresh();
    });
    refresh();
}

// Maps the controller's state to one page. Being signed out outranks everything, then comes the
// warehouse hand-over. An accounting sign-in skips the section check and gets the overview.
void HumanScreen::refresh() {
    HumanAuthController& controller = setup_.controller;
    Shown wanted = Shown::overview;
    if (!controller.signedIn()) {
        wanted = Shown::signIn;
    } else if (setup_.warehouse) {
        // The warehouse frame puts its own page in place of this one at once.
        wanted = Shown::handedOver;
    } else if (!setup_.warehouse && !setup_.accounting && !controller.opens("overview")) {
        // An account that cannot open the overview ends in one of three ways: a retry page if its
        // sections could not be read, a move to its first open section, or a page saying it has
        // none.
        wanted = controller.sectionsUnreadable() ? Shown::unreadable
                 : firstOpenSection(controller)  ? Shown::leaving
                                                 : Shown::closed;
    }
    // If user A is showing and the controller changes while A stays signed in, the overview
    // refreshes in place. If B has signed in instead, the ids differ and a new overview is built
    // below.
    if (wanted == Shown::overview && shown_ == wanted && overviewFor_ == controller.response()->user().id()) {
        overview_->refresh();
        return;
    }
    // The overview is exempt because the same state with another user still needs a new page.
    if (wanted == shown_ && wanted != Shown::overview) return;
    shown_ = wanted;
    // The form moves out of the page it sits in before that page goes.
    form_->hide();
    // A page deletes its child widgets with it, so leaving the form inside would leave form_
    // dangling.
    form_->setParent(this);
    // The old overview goes with its page; clearing the pointer and the id together keeps the
    // in-place branch above from using it.
    overview_ = nullptr;
    overviewFor_.clear();
    QWidget* next = nullptr;
    switch (wanted) {
        case Shown::signIn: next = signInPage(); break;
        case Shown::overview: next = overview(); break;
        case Shown::closed: next = new NoSectionsPage; break;
        case Shown::unreadable: {
            QPointer<HumanAuthController> guarded(&controller);
            next = new SectionClosedPage(UserSection::overview, [guarded] {
                if (guarded) guarded->reloadSections();
            });
            break;
        }
        case Shown::handedOver: next = new QWidget; break;
        case Shown::leaving: {
            next = new QWidget;
            // The dereference relies on this same call having found an open section when it chose
            // leaving. The empty widget fills the screen until the route changes.
            const QString route = userSectionInfo(*firstOpenSection(controller)).route;
            setup_.navigate(route);
            break;
        }
        // shown_ holds none only at the start or after a language change; wanted never takes it,
        // so next is always set.
        case Shown::none: break;
    }
    replacePage(layout_, page_, next);
}

QWidget* HumanScreen::signInPage() {
    // The form was hidden when it was taken back, so it is brought up to date and shown again
    // here.
    form_->refresh();
    form_->show();
    auto* back = new BusyButton(ToveraLanguage::tr(QStringLiteral("Back to workspaces"), QStringLiteral("العودة لمساحات العمل")),
                                TvButtonKind::ghost, [leave = setup_.leave]() -> QCoro::Task<void> {
                                    leave();
                                    co_return;
                                });
    back->setButtonKey(QStringLiteral("return-to-entry"));
    Words title = {QStringLiteral("User account"), QStringLiteral("حساب المستخدم")};
    Words description = {
        QStringLiteral("Human staff workspace. Transfers, setup, reports, inbox, Waste, Recall, Call Center and Count review."),
        QStringLiteral("مساحة عمل الموظفين. التحويلات والإعداد والتقارير وصندوق الوارد والهالك والسحب ومركز الاتصال ومراجعة الجرد.")};
    Words note = {QStringLiteral("Nothing here moves stock by itself. Main applies every decision at its next sync."),
                  QStringLiteral("لا شيء هنا يحرك المخزون بنفسه. تطبق المحطة الرئيسية كل قرار في مزامنتها التالية.")};
    // Accounting is tested first, so it decides the texts if both flags are set. With neither, the
    // general staff texts above stand.
    if (setup_.accounting) {
        title = {QStringLiteral("Accounting"), QStringLiteral("المحاسبة")};
        description = {QStringLiteral("Sign in with your user account to keep the books of the pharmacy: suppliers, expenses, cash "
                                      "and bank, tax and reports."),
                       QStringLiteral("سجّل الدخول بحساب المستخدم لإدارة دفاتر الصيدلية: الموردون والمصروفات والنقدية والبنك "
                                      "والضرائب والتقارير.")};
        note = {QStringLiteral("Accounting works online only: nothing is kept on this device."),
                QStringLiteral("المحاسبة تعمل عبر الإنترنت فقط: لا يُحفظ شيء على هذا الجهاز.")};
    } else if (setup_.warehouse) {
        title = {QStringLiteral("Warehouse terminal"), QStringLiteral("محطة المخزن")};
        description = {QStringLiteral("Sign in with your user account to run a warehouse: starting stock, receiving from suppliers, "
                                      "transfers and the expiration report. Sales are off."),
                       QStringLiteral("سجّل الدخول بحساب المستخدم لإدارة المخزن: المخزون الافتتاحي والاستلام من الموردين "
                                      "والتحويلات وتقرير الصلاحية. البيع متوقف.")};
        note = {QStringLiteral("The warehouse works online: everything you save is recorded on Tovera at once."),
                QStringLiteral("يعمل المخزن عبر الإنترنت: كل ما تحفظه يُسجل على توفيرا فورًا.")};
    }
    return new SplitAuthPage(SplitAuthSetup{.title = ToveraLanguage::tr(title),
                                            .subtitle = ToveraLanguage::tr(description),
                                            .points = {ToveraLanguage::tr(note)},
                                            .form = form_,
                                            .belowCard = back,
                                            .titleKey = QStringLiteral("human-screen-title")},
                             setup_.preferences);
}

QWidget* HumanScreen::overview() {
    HumanAuthController& controller = setup_.controller;
    const HumanAuthController::Login login = controller.response();
    const HumanUser& user = login->user();
    const QString name = QString::fromStdString(user.displayName());
    // The isolate marks around the name keep a Latin-script name from disturbing the order of the
    // right-to-left line. Staff get the bare name in both languages.
    const Words subtitle = user.isOwner() ? Words{name + QStringLiteral(" · Owner"), QStringLiteral("\u2068") + name + QStringLiteral("\u2069 · المالك")} : Words{name, name};
    QPointer<HumanAuthController> guarded(&controller);
    HumanCloudClient* client = controller.client();
    // The loader keeps its own hold on the login, so that response outlives a sign-out while a
    // report is being read. The client pointer is taken once, when the overview is built.
    auto loader = [client, login](std::optional<std::string> branch) -> QCoro::Task<OverviewReport> {
        // A missing client becomes an exception inside the task, so whoever awaits the loader
        // receives it as a failed read.
        if (client == nullptr) throw StateError("No service address");
        QCoro::Task<OverviewReport> reading = client->overview(*login, std::move(branch));
        co_return co_await std::move(reading);
    };
    overview_ = new OverviewInsights(OverviewInsightsSetup{
        .title = {QStringLiteral("Overview"), QStringLiteral("نظرة عامة")},
        .subtitle = subtitle,
        .loader = std::move(loader),
        .branches = controller.branches(),
        .failure = [guarded]() -> std::optional<QString> {
            // The error and its language are looked up on each call, so the text follows a later
            // language change.
            if (!guarded) return std::nullopt;
            return guarded->localizedError(languageCode());
        },
        .owner = user.isOwner()});
    // A different user starts with a fresh overview; the same user keeps it.
    overview_->setObjectName(QStringLiteral("overview-") + QString::fromStdString(user.id()));
    // Pairs with the id test in refresh(), which decides whether this overview can be kept.
    overviewFor_ = user.id();
    return overview_;
}

}  // namespace tovera
