#include "ui/widget_stacks.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace tovera {

QWidget* column(const std::vector<QWidget*>& parts, int spacing) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* part : parts) {
        if (part != nullptr) layout->addWidget(part);
    }
    return holder;
}

QWidget* row(const std::vector<QWidget*>& parts, int spacing, Qt::Alignment alignment) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* part : parts) {
        if (part != nullptr) layout->addWidget(part, 0, alignment);
    }
    return holder;
}

}  // namespace tovera
