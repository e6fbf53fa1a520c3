#pragma once

#include <functional>

#include "frames/main_section.h"
#include "router/routed_frame.h"

class QVBoxLayout;

namespace tovera {

class AppPreferences;
class MainFrameSource;
class SidebarShell;
struct ShellState;

// The frame of the Main workspace: the thirteen sections in the sidebar
// shell, the Main's status as chips in the top bar and as lines under the
// sidebar. Before sign-in it shows the page alone. Only "Sync and recovery"
// opens while no runtime runs, and nothing while the controller is busy.
class MainFrame : public RoutedFrame {
    Q_OBJECT
public:
    MainFrame(MainFrameSource& source, AppPreferences& preferences, std::function<void(const QString&)> navigate,
              QWidget* parent = nullptr);

    // `section` is a MainSection member's name.
    void present(const QString& section, QWidget* page) override;

    MainSection section() const noexcept { return section_; }

private:
    void rebuild();
    ShellState shellState() const;

    MainFrameSource& source_;
    std::function<void(const QString&)> navigate_;
    MainSection section_ = MainSection::sync;
    SidebarShell* shell_;
    QWidget* bare_;
    QVBoxLayout* bareLayout_;
    QWidget* page_ = nullptr;
    bool framed_ = false;
};

}  // namespace tovera
