#include "frames/shell_frame.h"

#include <QVBoxLayout>

#include "frames/sidebar_shell.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"

namespace tovera {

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
            QWidget* none = nullptr;
            replacePage(bareLayout_, none, page);
        }
        shell_->setVisible(framed);
        bare_->setVisible(!framed);
    }
    if (framed) shell_->setState(shellState());
}

}  // namespace tovera
