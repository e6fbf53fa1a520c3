#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/breadcrumb.h"

class QVBoxLayout;

namespace tovera {

class AccountingWorkspace;
class AppPreferences;
class SidebarShell;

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
