/*
 * Shows a page alone, filling the frame without margins, and swaps it for the next one on each
 * call to present.
 */
#include "router/routed_frame.h"

#include <QVBoxLayout>

#include "ui/layout_helpers.h"

namespace tovera {

PlainFrame::PlainFrame(QWidget* parent) : RoutedFrame(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void PlainFrame::present(const QString&, QWidget* page) {
    // The cast relies on the constructor having installed a QVBoxLayout. The section is ignored.
    replacePage(static_cast<QVBoxLayout*>(layout()), page_, page);
}

}  // namespace tovera
