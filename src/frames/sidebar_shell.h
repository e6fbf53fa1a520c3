#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "frames/nav_entry.h"
#include "frames/sidebar.h"

namespace tovera {

class AppPreferences;
class BusyBar;
class TopBar;

// Makes fresh widgets each time a frame's chips or footer lines are placed.
using WidgetsMaker = std::function<std::vector<QWidget*>()>;

// What a workspace frame hands its shell on every rebuild.
struct ShellState {
    SidebarSetup sidebar;
    std::vector<NavEntry> entries;
    std::vector<PhoneNavItem> phoneItems;
    QString title;
    // Made afresh for each top bar and shown there in place of the title line; none shows the title.
    std::function<QWidget*()> heading;
    bool busy = false;
    WidgetsMaker actions;
    WidgetsMaker footer;
    // The lines of the phone header under its top row; none shows the title there.
    WidgetsMaker compactHeader;
};

// The responsive frame of every signed-in workspace: below 600 wide a phone
// header ("phone-header"), the page and a bottom bar ("phone-nav") with a
// "More" sheet; from 600 the top bar over the page with the sidebar in a
// drawer that the menu button opens; from 900 a fixed sidebar at the start
// edge (220, 240 from 1200, 268 from 1440). The page sits under a busy line
// ("frame-busy-bar") and stays while the shell rebuilds around it.
class SidebarShell : public QWidget {
    Q_OBJECT
public:
    enum class Form { phone, medium, wide };

    static Form formFor(int width);
    static int sidebarWidth(int width);
    static int drawerWidth(int width);
    static constexpr int phoneBelow = 600;
    static constexpr int wideFrom = 900;

    SidebarShell(AppPreferences& preferences, std::function<void(const QString&)> navigate,
                 QWidget* parent = nullptr);

    void setState(ShellState state);
    // The busy line alone; the rest stays as built.
    void setBusy(bool busy);
    // The entries' new enabled states and counts on the items that show them, changed in place; the rest
    // stays as built.
    void setEntryStates(const std::vector<NavEntry>& entries);
    // New top bar actions and footer lines, made again where they stand; the page and the entries stay.
    void setDecor(WidgetsMaker actions, WidgetsMaker footer);
    // Takes the page; the previous one is deleted after the current event.
    void setBody(QWidget* body);
    // Gives the page back to the caller, leaving the shell without one.
    QWidget* takeBody();

    void openDrawer();
    void openMore();
    // Closes the phone "More" sheet when it is open.
    void closeMore();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Overlay;

    void rebuild();
    QWidget* wideArrangement(int width);
    QWidget* mediumArrangement();
    QWidget* phoneArrangement();
    QWidget* topBarTitle() const;
    TopBar* topBar(std::function<void()> onMenu);
    std::vector<QWidget*> footerLines() const;
    QWidget* phoneHeader();
    QWidget* phoneBar();
    QWidget* moreSheet();
    Sidebar* sidebar(bool inDrawer, std::function<void()> beforeNavigating);
    std::vector<const NavEntry*> barEntries() const;
    // The counts of the entries the "More" sheet holds, together on its cell.
    int moreCount() const;

    AppPreferences& preferences_;
    std::function<void(const QString&)> navigate_;
    ShellState state_;
    QWidget* content_;
    BusyBar* busy_;
    QWidget* body_ = nullptr;
    QWidget* arrangement_ = nullptr;
    Overlay* drawer_ = nullptr;
    Overlay* more_ = nullptr;
    TopBar* topBar_ = nullptr;
    Sidebar* sidebar_ = nullptr;
    std::pair<Form, int> builtFor_{Form::phone, -1};
};

}  // namespace tovera
