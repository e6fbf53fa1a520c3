/*
 * Wraps the kept widget in a fresh holder at each call.
 */
#include "ui/kept_page_content.h"

#include <QVBoxLayout>
#include <QWidget>

namespace tovera {

std::function<QWidget*(PageContentSize)> keptPageContent(std::function<QWidget*()> kept) {
    return [kept = std::move(kept)](PageContentSize) {
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        if (QWidget* widget = kept()) {
            // Reparents the widget, so deleting an earlier holder no longer deletes it.
            column->addWidget(widget);
            // Changing parents hides a widget.
            widget->show();
        }
        column->addStretch(1);
        return holder;
    };
}

}  // namespace tovera
