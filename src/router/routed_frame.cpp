#include "app/router/routed_frame.h"

#include <QVBoxLayout>

namespace tovera {

void replacePage(QBoxLayout* layout, QWidget*& held, QWidget* next) {
    if (next == held) return;
    if (held != nullptr) {
        layout->removeWidget(held);
        held->hide();
        held->deleteLater();
    }
    held = next;
    if (held != nullptr) layout->addWidget(held, 1);
}

PlainFrame::PlainFrame(QWidget* parent) : RoutedFrame(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void PlainFrame::present(const QString&, QWidget* page) {
    replacePage(static_cast<QVBoxLayout*>(layout()), page_, page);
}

}  // namespace tovera
