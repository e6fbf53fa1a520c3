#pragma once

#include <QScrollArea>

#include <functional>
#include <vector>

#include "frames/nav_entry.h"

namespace tovera {

// What a workspace's sidebar shows besides its entries.
struct SidebarSetup {
    QString title;     // the workspace name in capitals
    QString userName;  // the line under it
    int itemHeight = 48;
    int footerGap = 6;
};

// The sidebar of a workspace frame, fixed ("frame-sidebar", a line along its
// end edge) or inside the drawer: the logo, title and user name, the entries,
// then the footer, pushed to the bottom when there is room. An enabled
// entry's tap runs `navigate` with its route.
class Sidebar : public QScrollArea {
    Q_OBJECT
public:
    Sidebar(const SidebarSetup& setup, const std::vector<NavEntry>& entries, std::vector<QWidget*> footer,
            bool inDrawer, std::function<void(const QString&)> navigate, QWidget* parent = nullptr);

    // New footer lines in place of the old; the entries and the scroll stay.
    void setFooter(std::vector<QWidget*> footer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool inDrawer_;
    QWidget* footer_;
};

}  // namespace tovera
