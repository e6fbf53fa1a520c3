/*
 * Lists a pharmacy's user accounts and lets them be added and changed. The host watches the
 * sign-in and makes one controller and one page for each login; the page copies the controller's
 * accounts into a model and asks for new values in a dialog. A confirmed form goes from open()
 * through the controller's run() to the backend, and the changed signal brings the outcome back to
 * the page's refresh(). The controller's busy flag is the gate they share: while it is set, a
 * further load, add or change returns false. The coroutines can outlast the widgets, so they check
 * a QPointer after waiting.
 */
#include "features/auth/user_accounts_screen.h"

#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "features/auth/user_account_parts.h"
#include "features/auth/user_accounts_list.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/problem_text.h"

namespace tovera {

namespace {

bool holds(const std::vector<std::string>& codes, const std::string& code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}


}  // namespace

QCoro::Task<std::vector<UserAccount>> CloudUserAccountsBackend::accounts() {
    // login_ is dereferenced on every call, so this backend may only be made with a login that is
    // set; the host checks that before building one.
    QCoro::Task<std::vector<UserAccount>> reading = client_.userAccounts(*login_);
    co_return co_await std::move(reading);
}

QCoro::Task<UserAccount> CloudUserAccountsBackend::add(std::string username, std::string displayName,
                                                       std::string password, std::vector<std::string> sections,
                                                       std::vector<std::string> branchIds) {
    // The client takes these arguments in a different order from this method. Several share a
    // type, so two swapped strings or two swapped lists would still compile.
    QCoro::Task<UserAccount> adding = client_.addUserAccount(*login_, std::move(branchIds), std::move(displayName),
                                                             std::move(password), std::move(sections), std::move(username));
    co_return co_await std::move(adding);
}

QCoro::Task<UserAccount> CloudUserAccountsBackend::change(std::string id, std::optional<std::string> displayName,
                                                          std::optional<std::string> password,
                                                          std::vector<std::string> sections,
                                                          std::vector<std::string> branchIds, std::optional<bool> active) {
    // An unset optional is handed on unset, which is how the controller marks a value the form did
    // not change.
    QCoro::Task<UserAccount> changing = client_.changeUserAccount(*login_, std::move(id), active, std::move(branchIds),
                                                                  std::move(displayName), std::move(password),
                                                                  std::move(sections));
    co_return co_await std::move(changing);
}

UserAccountsController::UserAccountsController(std::unique_ptr<UserAccountsBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {}

void UserAccountsController::notify() {
    if (!disposed_) emit changed();
}

// Cuts every receiver off from changed and makes later operations return false at once. An
// operation already waiting still runs to its end and stores its result, but notify() then stays
// silent.
void UserAccountsController::dispose() {
    disposed_ = true;
    disconnect(this, &UserAccountsController::changed, nullptr, nullptr);
}

// Runs one operation: the optional action first, then a fresh read of the whole list. Returns true
// only when both succeed; a busy or disposed controller returns false without calling the backend
// or touching problem_.
QCoro::Task<bool> UserAccountsController::run(std::function<QCoro::Task<void>()> action) {
    if (busy_ || disposed_) co_return false;
    busy_ = true;
    problem_ = nullptr;
    // Announced before the first wait, so the page shows the busy state and drops the previous
    // problem while the request is still out.
    notify();
    QPointer<UserAccountsController> self(this);
    UserAccountsBackend* backend = backend_.get();
    std::optional<std::vector<UserAccount>> read;
    std::exception_ptr failure;
    try {
        if (action) {
            QCoro::Task<void> acting = action();
            co_await std::move(acting);
        }
        // The action's own result is not merged into the list; this read is what brings an added
        // or changed account into accounts_.
        QCoro::Task<std::vector<UserAccount>> reading = backend->accounts();
        read = co_await std::move(reading);
    } catch (...) {
        // Kept aside so that success and failure both pass the check below before a member is
        // written.
        failure = std::current_exception();
    }
    // The controller may have been deleted during the wait; from here on its members are used
    // again, so this test has to come first.
    if (!self) co_return false;
    busy_ = false;
    if (failure) {
        // accounts_ and loaded_ stay as they were, so a failed operation leaves the list that was
        // read before it in place.
        problem_ = failure;
        notify();
        co_return false;
    }
    accounts_ = std::move(*read);
    loaded_ = true;
    notify();
    co_return true;
}

QCoro::Task<bool> UserAccountsController::load() {
    // An empty function is false in run()'s test, so only the list is read.
    QCoro::Task<bool> running = run({});
    co_return co_await std::move(running);
}

QCoro::Task<bool> UserAccountsController::add(UserAccountForm form) {
    UserAccountsBackend* backend = backend_.get();
    // The lambda is itself a coroutine and reads its captures after it starts. They live in the
    // std::function that run() holds by value in its own frame, so they last until the action has
    // finished.
    QCoro::Task<bool> running = run([backend, form]() -> QCoro::Task<void> {
        QCoro::Task<UserAccount> adding = backend->add(form.username, form.displayName, form.password, form.sections, form.branchIds);
        co_await std::move(adding);
    });
    co_return co_await std::move(running);
}

QCoro::Task<bool> UserAccountsController::change(UserAccount account, UserAccountForm form) {
    UserAccountsBackend* backend = backend_.get();
    QCoro::Task<bool> running = run([backend, account, form]() -> QCoro::Task<void> {
        // Example: an active account named "Desk 1" comes back with the same name, an empty
        // password box and active unticked. Name and password stay unset and only active is sent,
        // as false. Sections and branches have no unset form here, so the complete lists go out
        // each time.
        std::optional<std::string> name;
        if (form.displayName != account.displayName()) name = form.displayName;
        std::optional<std::string> password;
        if (!form.password.empty()) password = form.password;
        std::optional<bool> active;
        if (form.active != account.active()) active = form.active;
        QCoro::Task<UserAccount> changing = backend->change(account.id(), name, password, form.sections, form.branchIds, active);
        co_await std::move(changing);
    });
    co_return co_await std::move(running);
}

// Looks the code up in the sections, then the reports, then the accounting ticks, and the first
// match wins. A code found in none of them is shown as it is, so an account holding a code this
// program does not know still reads as something.
QString sectionName(const std::string& code) {
    for (const UserSectionInfo& info : tickableSections()) {
        if (info.code->toStdString() == code) return ToveraLanguage::tr(info.title);
    }
    for (const CodeTick& tick : reportTicks()) {
        if (tick.code == code) {
            return ToveraLanguage::tr(QStringLiteral("Reports: ") + tick.label.en, QStringLiteral("التقارير: ") + tick.label.ar);
        }
    }
    for (const CodeTick& tick : accountingTicks()) {
        if (tick.code == code) return ToveraLanguage::tr(tick.label);
    }
    return QString::fromStdString(code);
}

QString accountSections(const UserAccount& account) {
    if (account.isOwner()) return ToveraLanguage::tr(QStringLiteral("Every section"), QStringLiteral("كل الأقسام"));
    if (account.sections().empty()) return ToveraLanguage::tr(QStringLiteral("No sections"), QStringLiteral("لا أقسام"));
    QStringList reports;
    for (const CodeTick& tick : reportTicks()) {
        if (holds(account.sections(), tick.code)) reports << ToveraLanguage::tr(tick.label);
    }
    // True only for a real subset. With four report ticks, an account holding two gets their
    // labels in brackets after the section's name; one holding none or all four gets the bare
    // name.
    const bool some = !reports.isEmpty() && reports.size() < static_cast<qsizetype>(reportTicks().size());
    QStringList parts;
    for (const std::string& code : account.sections()) {
        // Single reports are folded into the "reports" entry below. That code itself passes this
        // test, since its seventh character is an "s" and not the underscore.
        if (code.starts_with("report_")) continue;
        QString name = sectionName(code);
        if (code == "reports" && some) {
            name += QStringLiteral(" (") + reports.join(ToveraLanguage::tr(QStringLiteral(", "), QStringLiteral("، "))) + u')';
        }
        parts << name;
    }
    return parts.join(QStringLiteral(", "));
}

// Names follow the order of the given branches, not of the account's ids. An id without a matching
// branch is left out, so an account whose ids all miss reads "No branch".
QString accountBranches(const UserAccount& account, const std::vector<OwnerBranch>& branches) {
    if (account.isOwner()) return ToveraLanguage::tr(QStringLiteral("Every branch"), QStringLiteral("كل الفروع"));
    QStringList names;
    for (const OwnerBranch& branch : branches) {
        if (holds(account.branchIds(), branch.id())) names << QString::fromStdString(branch.name());
    }
    if (names.isEmpty()) return ToveraLanguage::tr(QStringLiteral("No branch"), QStringLiteral("بلا فرع"));
    return names.join(QStringLiteral(", "));
}

QString accountsProblemWords(const std::exception_ptr& problem) {
    ProblemTextWords words;
    // Only these two statuses get words of their own for this page; the rest is left to
    // problemText().
    words.statuses = {{409, {"Another user account already has this username.", "يوجد حساب مستخدم آخر بهذا الاسم."}},
                      {403, {"Only the pharmacy owner manages user accounts.", "مالك الصيدلية وحده يدير حسابات المستخدمين."}}};
    return problemText(problem, words);
}

UserAccountsPage::UserAccountsPage(UserAccountsController& controller, std::vector<OwnerBranch> branches, QWidget* parent)
    : QWidget(parent), controller_(controller), model_(std::make_unique<UserAccountsModel>()), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("user-accounts-page"));
    layout_->setContentsMargins(0, 0, 0, 0);
    model_->setBranches(std::move(branches));
    // Connected before load() below, which emits changed while it is still being called, as soon
    // as it turns busy.
    connect(&controller_, &UserAccountsController::changed, this, [this] { refresh(); });
    onLookChanged(this, [this] {
        // The shape holds no titles or button labels, so after a language change it could compare
        // equal and keep the old words. Forgetting it forces a rebuild.
        built_.reset();
        model_->refreshWords();
        refresh();
    });
    refresh();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, and the outcome arrives through changed.
    controller_.load();
}

// The views, replaced ones waiting for deletion too, go before the model they show.
UserAccountsPage::~UserAccountsPage() { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

void UserAccountsPage::setBranches(std::vector<OwnerBranch> branches) { model_->setBranches(std::move(branches)); }

void UserAccountsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rebuilds only when the width crosses the limit: going from 679 to 680 switches to the table,
    // going from 680 to 900 changes nothing here. The widget already has its new width when this
    // event arrives, so shape() sees it.
    if (built_ && built_->table != (event->size().width() >= kTableFrom)) refresh();
    // The rows' cap follows the window's height.
    if (event->size().height() != event->oldSize().height()) {
        for (UserAccountsList* list : findChildren<UserAccountsList*>()) list->updateGeometry();
    }
}

UserAccountsPage::Shape UserAccountsPage::shape() const {
    return {.problem = controller_.problem() ? accountsProblemWords(controller_.problem()) : QString(),
            .message = message_ ? std::optional<QString>(ToveraLanguage::tr(*message_)) : std::nullopt,
            .loaded = controller_.loaded(),
            .table = width() >= kTableFrom};
}

void UserAccountsPage::refresh() {
    // The model is brought up to date before the shapes are compared, since the rows must change
    // even when the page itself is kept.
    model_->setAccounts(controller_.accounts());
    model_->setBusy(controller_.busy());
    const Shape wanted = shape();
    if (built_ == wanted && body_ != nullptr) {
        body_->setBusy(controller_.busy());
        create_->setEnabled(!controller_.busy());
        return;
    }
    // Set before body() runs, because body() and the list it makes read the problem, the message
    // and the layout choice from built_.
    built_ = wanted;
    auto* next = static_cast<PageBody*>(body());
    rebuildPage(layout_, shown_, next);
    body_ = next;
}

QWidget* UserAccountsPage::body() {
    std::vector<QWidget*> notices;
    if (!built_->problem.isEmpty()) notices.push_back(userFailure(built_->problem, QStringLiteral("user-accounts-problem")));
    if (built_->message) {
        auto* saved = new NoticeBanner(TvTone::ok, *built_->message);
        saved->setObjectName(QStringLiteral("user-accounts-message"));
        notices.push_back(saved);
    }
    auto* create = new TvButton(tvButton(TvButtonKind::primary),
                                ToveraLanguage::tr(QStringLiteral("New user account"), QStringLiteral("حساب مستخدم جديد")));
    create->setObjectName(QStringLiteral("user-account-new"));
    create->setEnabled(!controller_.busy());
    connect(create, &QPushButton::clicked, this, [this] { open(std::nullopt); });
    // Points at the button of the newest build, so refresh() can enable or disable it without
    // building again.
    create_ = create;
    auto* toolbar = new QWidget;
    auto* line = new QHBoxLayout(toolbar);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(create);
    line->addStretch(1);
    PageBodySetup setup{
        .title = ToveraLanguage::tr(QStringLiteral("User accounts"), QStringLiteral("حسابات المستخدمين")),
        .subtitle = ToveraLanguage::tr(QStringLiteral("Add the people who sign in to the user account and tick the sections each one "
                                                      "opens. The owner opens everything."),
                                       QStringLiteral("أضف من يسجّلون الدخول إلى حساب المستخدم وحدد الأقسام التي يفتحها كل منهم. "
                                                      "المالك يفتح كل شيء.")),
        .titleKey = QStringLiteral("user-accounts-title"),
        .notices = std::move(notices),
        .toolbar = toolbar,
        .busy = controller_.busy()};
    // The layout comes from the page's own width through the captured flag, and the size offered
    // by the page body is ignored.
    setup.content = [this, table = built_->table](PageContentSize) { return list(table); };
    return new PageBody(std::move(setup));
}

QWidget* UserAccountsPage::list(bool table) {
    UserPanelSetup panel{.title = ToveraLanguage::tr(QStringLiteral("User accounts"), QStringLiteral("حسابات المستخدمين"))};
    // Once a read has succeeded, loaded_ is not set back, so later operations and their failures
    // keep the rows instead of this line.
    if (!controller_.loaded()) {
        panel.children.push_back(userMuted(ToveraLanguage::tr(QStringLiteral("Loading…"), QStringLiteral("جارٍ التحميل…"))));
        return new UserPanel(std::move(panel));
    }
    auto* rows = new UserAccountsList(*model_, table);
    connect(rows, &UserAccountsList::editRequested, this, [this](int row) { open(model_->account(row)); });
    // The rows keep their own side spacing.
    panel.flushChildren.push_back(rows);
    return new UserPanel(std::move(panel));
}

// Without an account the dialog makes a new one, otherwise it edits the given one. The account is
// taken by value, so a list read again while the dialog is open does not alter what the form is
// compared with.
QCoro::Task<void> UserAccountsPage::open(std::optional<UserAccount> account) {
    QPointer<UserAccountsPage> self(this);
    QCoro::Task<std::optional<UserAccountForm>> asking = showAccountDialog(this, account, model_->branches());
    const std::optional<UserAccountForm> form = co_await std::move(asking);
    if (!form || !self) co_return;
    // Cleared before sending, so the refresh that run() triggers on turning busy also removes the
    // notice of the previous save.
    message_.reset();
    QPointer<UserAccountsController> controller(&controller_);
    QCoro::Task<bool> sending = account ? controller_.change(*account, *form) : controller_.add(*form);
    const bool saved = co_await std::move(sending);
    if (!saved || !self) co_return;
    const QString name = QString::fromStdString(form->displayName);
    message_ = account ? Words{"Saved.", "تم الحفظ."}
                       : Words{name + QStringLiteral(" can sign in now."), QStringLiteral("يمكن لـ ") + name + QStringLiteral(" تسجيل الدخول الآن.")};
    // run() has already announced the new list by now, at a time when message_ was still empty;
    // this second refresh is what shows the notice.
    refresh();
}

UserAccountsHost::UserAccountsHost(HumanAuthController& controller, QWidget* parent)
    : QWidget(parent), auth_(controller), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("user-accounts-host"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&auth_, &HumanAuthController::changed, this, [this] { refresh(); });
    refresh();
}

UserAccountsHost::~UserAccountsHost() {
    // The controller and the page are children that Qt deletes after this body, so signals are cut
    // first and no refresh reaches a page being torn down.
    if (accounts_ != nullptr) accounts_->dispose();
}

void UserAccountsHost::refresh() {
    const HumanAuthController::Login login = auth_.response();
    // The auth controller also signals for reasons other than a new sign-in. With the same login
    // the page stays, along with its list and notice, and only the branches are renewed.
    if (login == login_ && page_ != nullptr) {
        page_->setBranches(auth_.branches());
        return;
    }
    // Each sign-in gets its own controller: the old one's login is gone.
    if (accounts_ != nullptr) {
        accounts_->dispose();
        // Deleted later and not at once, because the old page still holds a reference to this
        // controller until it is replaced below.
        accounts_->deleteLater();
    }
    accounts_ = nullptr;
    login_ = login;
    QWidget* held = page_;
    page_ = nullptr;
    // When signed out, page_ stays null and the old page is replaced by nothing.
    if (login && auth_.client() != nullptr) {
        accounts_ = new UserAccountsController(std::make_unique<CloudUserAccountsBackend>(*auth_.client(), login), this);
        page_ = new UserAccountsPage(*accounts_, auth_.branches());
    }
    replacePage(layout_, held, page_);
}

}  // namespace tovera
