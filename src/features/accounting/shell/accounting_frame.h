#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/accounting/common/breadcrumb.h"
#include "features/accounting/shell/accounting_section.h"

class QVBoxLayout;

namespace tovera {

class AccountingScope;
class AccountingWorkspace;
class AppPreferences;
class Router;
class SidebarShell;

// How a page leaves for another route, and which routes the tree holds: a
// way to an area that is not built yet shows disabled.
struct AccountingLinks {
    std::function<void(const QString& route)> navigate;
    std::function<bool(const QString& path)> routed;

    bool leadsTo(const QString& path) const { return !routed || routed(path); }
};

// One accounting page as its route gives it: its section, its crumbs (none:
// the section's own), its content and whether it opens before accounting is
// started.
struct AccountingPageSpec {
    using Content = std::function<QWidget*(const AccountingScope& scope, const AccountingLinks& links)>;
    AccountingSection section = AccountingSection::home;
    std::vector<Crumb> crumbs;
    Content content;
    bool setup = false;
};

// The page of an accounting route under the router showing it: the guards,
// then the page in the frame.
using AccountingPageBuilder = std::function<QWidget*(Router& router, AccountingPageSpec pageSpec)>;

// An accounting page whose route takes a segment of the address (":name").
struct LocatedPage {
    QString path;
    // Where the address goes instead, or none when the page shows.
    std::function<std::optional<QString>(const QString& location)> redirect;
    std::function<AccountingPageSpec(const QString& location)> pageSpecAt;
};

// What the frame needs of the app around it.
struct AccountingFrameLinks {
    AppPreferences& preferences;
    AccountingLinks links;
};

// The sidebar shell of the accounting workspace around one page: the nine
// sections, the breadcrumb in the top bar, the user, the chosen branch, the mode and sign
// out. Its page area shows a spinner while the settings are first read, the
// page once accounting is started (or for a setup page), and otherwise the
// not-set-up or failure panel. It keeps its workspace alive while it shows.
class AccountingFrame : public QWidget {
    Q_OBJECT
public:
    AccountingFrame(std::shared_ptr<AccountingWorkspace> workspace, AccountingPageSpec pageSpec, AccountingFrameLinks links,
                    QWidget* parent = nullptr);
    ~AccountingFrame() override;

    // The page's crumbs, or the section's when it gave none.
    std::vector<Crumb> crumbs() const;

private:
    enum class Area { none, loading, content, notSetUp, failed };

    void refreshShell();
    void refreshArea();
    QWidget* stateArea(Area area);
    std::vector<QWidget*> compactHeader() const;
    std::vector<QWidget*> sideItems() const;

    std::shared_ptr<AccountingWorkspace> workspace_;
    AccountingPageSpec pageSpec_;
    AccountingFrameLinks links_;
    SidebarShell* shell_;
    QVBoxLayout* areaLayout_;
    QWidget* held_ = nullptr;
    Area shown_ = Area::none;
    QString shownLanguage_;
};

}  // namespace tovera
