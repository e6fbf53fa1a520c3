#pragma once

#include <functional>
#include <optional>

#include "frames/sidebar_shell.h"
#include "router/routed_frame.h"

class QVBoxLayout;

namespace tovera {

class AppPreferences;

// A workspace frame over the sidebar shell: while its workspace is signed in
// the page sits in the shell, otherwise it shows alone. The page stays the
// same widget when the frame moves it between the two.
class ShellFrame : public RoutedFrame {
    Q_OBJECT
protected:
    ShellFrame(AppPreferences& preferences, std::function<void(const QString&)> navigate, QWidget* parent);

    // Takes the page and rebuilds.
    void showPage(QWidget* page);
    // Moves the page to where `framed` says and hands the shell its state.
    void rebuild();
    // As rebuild, but while the workspace stays signed in with the same entries
    // and texts only the busy line and the entries' enabled states and counts change, in place.
    // For a frame whose actions and footer never change.
    void refreshShell();
    // As refreshShell, and the top bar's actions and the footer lines are made again where they stand.
    void refreshShellAndDecor();
    virtual bool framed() const = 0;
    virtual ShellState shellState() const = 0;

    SidebarShell& shell() const noexcept { return *shell_; }
    const std::function<void(const QString&)>& navigate() const noexcept { return navigate_; }

private:
    void refresh(bool decor);

    std::function<void(const QString&)> navigate_;
    SidebarShell* shell_;
    QWidget* bare_;
    QVBoxLayout* bareLayout_;
    QWidget* page_ = nullptr;
    bool framed_ = false;
    std::optional<ShellState> shown_;
};

}  // namespace tovera
