/*
 * Frames an accounting page with the sidebar shell and decides what fills the page area. A change
 * in the workspace or the look runs refreshShell, which hands the shell a new state, and
 * refreshArea, which picks loading, content, not set up or failed. The page itself comes from
 * pageSpec_ and is kept while its area and language stay the same, so a workspace change does not
 * discard it. The shell calls back into this object for its heading, footer and phone header, and
 * therefore must not outlive it.
 */
#include "features/accounting/shell/accounting_frame.h"

#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/state_panels.h"
#include "frames/sidebar_shell.h"
#include "protocol/identity/user_identity.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

// Without a login the name is empty and the texts built from it simply end early.
QString userName(const AccountingWorkspace& workspace) {
    const AccountingSession::Login& login = workspace.session().login();
    return login ? QString::fromStdString(login->user().displayName()) : QString();
}

// Serves as a marker that refreshArea compares to tell whether the page was built in the current
// language.
QString languageCode() { return ToveraLanguage::isArabic() ? QStringLiteral("ar") : QStringLiteral("en"); }

// A crumb line of the phone header that leads back one step.
class BackLink : public TextView {
public:
    // `go` must hold a function, since the release handler calls it without a check.
    BackLink(const QString& text, std::function<void()> go)
        : TextView(text, {.size = 13, .weight = QFont::Medium, .color = &ToveraColors::brand}), go_(std::move(go)) {
        setObjectName(QStringLiteral("accounting-back"));
        setMaxLines(1);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The event is not passed on to TextView; the release is fully handled here.
    void mouseReleaseEvent(QMouseEvent*) override { go_(); }

private:
    std::function<void()> go_;
};

}  // namespace

// Builds the fixed skeleton, subscribes to changes and then fills it once. shell_ reads the member
// links_ because the parameter has been moved from by then, so links_ must be declared before
// shell_ in the class.
AccountingFrame::AccountingFrame(std::shared_ptr<AccountingWorkspace> workspace, AccountingPageSpec pageSpec,
                                 AccountingFrameLinks links, QWidget* parent)
    : QWidget(parent), workspace_(std::move(workspace)), pageSpec_(std::move(pageSpec)), links_(std::move(links)),
      shell_(new SidebarShell(links_.preferences, links_.links.navigate)) {
    setObjectName(QStringLiteral("accounting-frame"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A layout of its own for the page area lets refreshArea swap the page without touching the
    // shell. The stretch of 1 gives it the full height.
    areaLayout_ = new QVBoxLayout;
    areaLayout_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(areaLayout_, 1);
    shell_->setBody(body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);

    connect(workspace_.get(), &AccountingWorkspace::changed, this, [this] {
        refreshShell();
        refreshArea();
    });
    // New crumb labels affect the heading and the phone header, both of which belong to the shell,
    // so the page area is left alone.
    connect(&CrumbLabels::instance(), &CrumbLabels::changed, this, [this] { refreshShell(); });
    // The area call rebuilds a content page after a language change; for any other change of look
    // it returns early and the page stays.
    onLookChanged(this, [this] {
        refreshShell();
        refreshArea();
    });
    refreshShell();
    refreshArea();
}

// The page and its shell go before the workspace they read.
AccountingFrame::~AccountingFrame() { delete shell_; }

// A page may bring its own trail; an empty one means the standard trail of its section.
std::vector<Crumb> AccountingFrame::crumbs() const {
    return pageSpec_.crumbs.empty() ? sectionCrumbs(pageSpec_.section) : pageSpec_.crumbs;
}

// Makes new widgets on each call and leaves them to the caller to place.
std::vector<QWidget*> AccountingFrame::sideItems() const {
    const std::vector<OwnerBranch>& branches = workspace_->session().branches();
    // This text also remains when the workspace's branch id matches none of the listed branches.
    QString branchName = ToveraLanguage::tr(QStringLiteral("All branches"), QStringLiteral("كل الفروع"));
    for (const OwnerBranch& branch : branches) {
        if (workspace_->branchId() == branch.id()) {
            branchName = QString::fromStdString(branch.name());
            break;
        }
    }
    std::vector<QWidget*> items;
    auto* branchLine = new TextView(branchName, {.size = 13, .color = &ToveraColors::mutedText});
    branchLine->setObjectName(QStringLiteral("accounting-branch-line"));
    items.push_back(branchLine);
    // Until settings are there the mode is unknown, so the chip is left out rather than shown with
    // a guess.
    if (const auto& settings = workspace_->settings()) {
        auto* mode = new StatusChip(settings->custom()
                                        ? ToveraLanguage::tr(QStringLiteral("Custom mode"), QStringLiteral("الوضع المخصص"))
                                        : ToveraLanguage::tr(QStringLiteral("Automatic mode"),
                                                             QStringLiteral("الوضع التلقائي")),
                                    TvTone::info);
        mode->setObjectName(QStringLiteral("accounting-mode"));
        items.push_back(mode);
    }
    TvButtonStyle style = tvButton(TvButtonKind::ghost);
    style.paddingStart = style.paddingEnd = 8;
    auto* signOut = new TvButton(style, ToveraLanguage::tr(QStringLiteral("Sign out"), QStringLiteral("تسجيل الخروج")));
    signOut->setObjectName(QStringLiteral("return-to-entry"));
    signOut->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    QPointer<SidebarShell> shell(shell_);
    // A weak reference keeps the button from holding the workspace alive after the frame has let
    // go of it.
    std::weak_ptr<AccountingWorkspace> workspace = workspace_;
    connect(signOut, &QPushButton::clicked, signOut, [shell, workspace] {
        if (shell) shell->closeMore();
        // `kept` holds the workspace for the whole call, even if signing out makes the frame drop
        // its own reference.
        if (const auto kept = workspace.lock()) kept->signOut();
    });
    items.push_back(signOut);
    return items;
}

// Gives the phone header one line: the area and user name on a shallow page, a link back on a
// deeper one.
std::vector<QWidget*> AccountingFrame::compactHeader() const {
    const std::vector<Crumb> shown = crumbs();
    if (shown.size() <= 2) {
        const QString name = userName(*workspace_);
        auto* line = new TextView(ToveraLanguage::tr(QStringLiteral("Accounting · ") + name, QStringLiteral("المحاسبة · ") + name),
                                  {.size = 13, .weight = QFont::Medium, .color = &ToveraColors::mutedText});
        line->setObjectName(QStringLiteral("phone-crumb"));
        line->setMaxLines(1);
        return {line};
    }
    // The last crumb is the page itself, so the one before it is the step back. With three crumbs
    // that is index 1.
    const Crumb& back = shown[shown.size() - 2];
    // A crumb without a path leads to the start of the section. The target is copied as text
    // because `shown` ends with this method while the link lives on.
    const QString target = back.path.value_or(accountingSectionInfo(pageSpec_.section).route);
    auto navigate = links_.links.navigate;
    return {new BackLink(QStringLiteral("‹  ") + back.text(), [navigate, target] { navigate(target); })};
}

// Builds the complete shell state again instead of patching it, so language, user name and crumbs
// are up to date together.
void AccountingFrame::refreshShell() {
    std::vector<NavEntry> entries;
    for (const AccountingSectionInfo& info : accountingSections()) {
        // Sections that the links do not lead to stay in the list but are disabled.
        entries.push_back({.key = info.key,
                           .label = ToveraLanguage::tr(info.label),
                           .route = info.route,
                           .selected = info.section == pageSpec_.section,
                           .enabled = links_.links.leadsTo(info.route)});
    }
    std::vector<PhoneNavItem> phoneItems;
    // The phone bar has a fixed choice of sections. They use the same keys as the sidebar entries.
    for (const AccountingSection section : {AccountingSection::home, AccountingSection::suppliers,
                                            AccountingSection::expenses, AccountingSection::reports}) {
        const AccountingSectionInfo& info = accountingSectionInfo(section);
        phoneItems.push_back({info.key, ToveraLanguage::tr(info.label)});
    }
    // The callbacks capture this frame, which works because the destructor deletes the shell
    // before the members are gone.
    shell_->setState({
        .sidebar = {.title = ToveraLanguage::tr(QStringLiteral("ACCOUNTING"), QStringLiteral("المحاسبة")),
                    .userName = userName(*workspace_),
                    .itemHeight = 48,
                    .footerGap = 6},
        .entries = std::move(entries),
        .phoneItems = std::move(phoneItems),
        // The title line is the breadcrumb, its crumbs links; the page does not repeat it.
        .heading = [this] { return new AccountingBreadcrumb(crumbs(), links_.links.navigate); },
        .actions = [] {
            return std::vector<QWidget*>{
                new StatusChip(ToveraLanguage::tr(QStringLiteral("Online"), QStringLiteral("متصل")), TvTone::ok)};
        },
        .footer = [this] { return sideItems(); },
        .compactHeader = [this] { return compactHeader(); },
    });
}

// Chooses the area from the workspace and replaces the page just where that is needed.
void AccountingFrame::refreshArea() {
    const AccountingWorkspace& workspace = *workspace_;
    Area area = Area::content;
    // A failure wins over everything else, even when settings are present. Without one, an unready
    // workspace is loading, and a ready one shows content if it has settings. A page marked as
    // setup shows its content without settings too; otherwise set-up could not be reached before
    // it is done.
    if (!workspace.ready() && !workspace.failure()) area = Area::loading;
    else if (!workspace.failure() && (workspace.settings() || pageSpec_.setup)) area = Area::content;
    else if (!workspace.failure()) area = Area::notSetUp;
    else area = Area::failed;
    // The page is built afresh in a new language and kept otherwise; the state panels are cheap to redo.
    if (area == shown_ && (area == Area::loading || (area == Area::content && shownLanguage_ == languageCode()))) {
        return;
    }
    // Both markers are stored before the page is built, so a refresh that arrives during the build
    // compares with the new area.
    shown_ = area;
    shownLanguage_ = languageCode();
    replacePage(areaLayout_, held_, stateArea(area));
}

// Makes the widget for one area. The failed area requires a failure in the workspace, since it is
// dereferenced below; refreshArea chooses that area under no other condition.
QWidget* AccountingFrame::stateArea(Area area) {
    AccountingWorkspace& workspace = *workspace_;
    const AccountingScope scope(workspace);
    if (area == Area::loading) {
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("accounting-loading"));
        auto* column = new QVBoxLayout(holder);
        column->addStretch(1);
        column->addWidget(new TvSpinner, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return holder;
    }
    // The page is returned as the spec builds it, without the titled wrapper that the two panels
    // at the end receive.
    if (area == Area::content) return pageSpec_.content(scope, links_.links);
    QWidget* panel = nullptr;
    if (area == Area::notSetUp) {
        const QString opening = QStringLiteral("/accounting/opening/1");
        // Stays empty when the links do not lead to the opening page, so the panel is given no
        // action that would go nowhere.
        std::function<void()> start;
        if (links_.links.leadsTo(opening)) {
            start = [navigate = links_.links.navigate, opening] { navigate(opening); };
        }
        panel = notSetUpPanel(workspace.can("setup"), std::move(start));
    } else {
        // A retry may be pressed after the workspace has gone, so the handler checks a guarded
        // pointer. The result of load is dropped because the changed signal brings the outcome
        // back to this frame.
        QPointer<AccountingWorkspace> guarded(&workspace);
        panel = accountingFailurePanel(*workspace.failure(), [guarded] {
            if (guarded) static_cast<void>(guarded->load());
        });
    }
    // Home has a longer title than its navigation label; other sections use the label itself.
    const QString title = pageSpec_.section == AccountingSection::home
                              ? ToveraLanguage::tr(QStringLiteral("Accounting home"), QStringLiteral("رئيسية المحاسبة"))
                              : ToveraLanguage::tr(accountingSectionInfo(pageSpec_.section).label);
    return new AccountingPage(scope, {.title = title, .children = {panel}});
}

}  // namespace tovera
