/*
 * Keeps one page widget and moves it between a bare layout and the sidebar shell as the answer of
 * framed() changes. showPage places the page where framed_ says it stands now, then rebuild moves
 * it if framed() differs and hands the shell a full state. refresh compares a new state with
 * shown_, the last one handed over, and changes the shell in place when their fixed parts match.
 */
#include "frames/shell_frame.h"

#include <QVBoxLayout>

#include <algorithm>

#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

// The same shell but for its busy line and the entries' enabled states and counts, which change in place.
bool sameShell(const ShellState& a, const ShellState& b) {
    const auto sameEntry = [](const NavEntry& x, const NavEntry& y) {
        return x.key == y.key && x.label == y.label && x.route == y.route && x.selected == y.selected;
    };
    const auto sameItem = [](const PhoneNavItem& x, const PhoneNavItem& y) {
        return x.key == y.key && x.shortLabel == y.shortLabel;
    };
    // Actions, footer, heading and compact header are functions, which cannot be compared, so a
    // change in them alone counts as the same shell.
    return a.sidebar.title == b.sidebar.title && a.sidebar.userName == b.sidebar.userName &&
           a.sidebar.itemHeight == b.sidebar.itemHeight && a.sidebar.footerGap == b.sidebar.footerGap &&
           a.title == b.title &&
           std::equal(a.entries.begin(), a.entries.end(), b.entries.begin(), b.entries.end(), sameEntry) &&
           std::equal(a.phoneItems.begin(), a.phoneItems.end(), b.phoneItems.begin(), b.phoneItems.end(), sameItem);
}

}  // namespace

// navigate_ is declared ahead of shell_, so the shell is given the stored function and not the
// moved-from parameter.
ShellFrame::ShellFrame(AppPreferences& preferences, std::function<void(const QString&)> navigate, QWidget* parent)
    : RoutedFrame(parent), navigate_(std::move(navigate)), shell_(new SidebarShell(preferences, navigate_)),
      bare_(new QWidget), bareLayout_(new QVBoxLayout(bare_)) {
    bareLayout_->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(shell_, 1);
    layout->addWidget(bare_, 1);
    shell_->hide();
    // A full rebuild: sameShell compares no colours, so refresh could keep items made under the
    // old look.
    onLookChanged(this, [this] { rebuild(); });
}

void ShellFrame::showPage(QWidget* page) {
    if (framed_) {
        shell_->setBody(page);
    } else {
        replacePage(bareLayout_, page_, page);
    }
    page_ = page;
    rebuild();
}

void ShellFrame::rebuild() {
    const bool framed = this->framed();
    if (framed != framed_) {
        framed_ = framed;
        if (framed) {
            QWidget* page = std::exchange(page_, nullptr);
            if (page != nullptr) bareLayout_->removeWidget(page);
            shell_->setBody(page);
            page_ = page;
        } else {
            QWidget* page = shell_->takeBody();
            // bare_ holds no page at this point; passing page_, which is this very widget, would
            // name it as the one to replace.
            QWidget* none = nullptr;
            replacePage(bareLayout_, none, page);
        }
        shell_->setVisible(framed);
        bare_->setVisible(!framed);
    }
    shown_.reset();
    if (framed) {
        shown_ = shellState();
        shell_->setState(*shown_);
    }
}

void ShellFrame::refreshShell() { refresh(false); }

void ShellFrame::refreshShellAndDecor() { refresh(true); }

void ShellFrame::refresh(bool decor) {
    if (framed() != framed_ || !framed_ || !shown_) {
        rebuild();
        return;
    }
    ShellState state = shellState();
    if (sameShell(*shown_, state)) {
        // A new count, status, busy line or entry turned on or off never moves the page nor the field being
        // typed in it.
        shell_->setBusy(state.busy);
        shell_->setEntryStates(state.entries);
        if (decor) shell_->setDecor(state.actions, state.footer);
        shown_ = std::move(state);
        return;
    }
    shown_ = state;
    shell_->setState(std::move(state));
}

}  // namespace tovera
