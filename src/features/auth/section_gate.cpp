/*
 * Puts either a section's page or a closed-section page into its layout, and decides again each
 * time the controller reports a change. The page comes from a function that runs whenever the gate
 * opens.
 */
#include "features/auth/section_gate.h"

#include <QPointer>
#include <QVBoxLayout>

#include "features/auth/auth_controller.h"
#include "features/auth/user_rights.h"
#include "frames/section_pages.h"
#include "ui/layout_helpers.h"

namespace tovera {

SectionGate::SectionGate(HumanAuthController& controller, UserSection section, std::function<QWidget*()> page,
                         QWidget* parent)
    : QWidget(parent), controller_(controller), section_(section), page_(std::move(page)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&controller_, &HumanAuthController::changed, this, [this] { refresh(); });
    refresh();
}

void SectionGate::refresh() {
    // Signed out, the page stays for the frame to show alone; the redirects take over.
    const Shown wanted = !controller_.signedIn() || section_ == UserSection::overview || shownTo(section_, controller_)
                             ? Shown::page
                         : controller_.sectionsUnreadable() ? Shown::unreadable
                                                            : Shown::closed;
    // The controller can signal changes that do not matter here; returning early keeps the page
    // and whatever the user has in it. The starting value none differs from each result, so the
    // first call builds something.
    if (wanted == shown_) return;
    shown_ = wanted;
    // The retry handler may run after the controller is gone, and then does nothing.
    QPointer<HumanAuthController> guarded(&controller_);
    QWidget* next = wanted == Shown::page       ? page_()
                    : wanted == Shown::closed   ? new SectionClosedPage(section_)
                                                : new SectionClosedPage(section_, [guarded] {
                                                      if (guarded) guarded->reloadSections();
                                                  });
    replacePage(layout_, shownWidget_, next);
}

}  // namespace tovera
