/*
 * Small helpers for loyalty pages: two read a member of a JSON row without throwing when it is
 * absent or of another type, and one builds the scrolling body.
 */
#include "features/loyalty/row_parts.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace tovera {

QString rowText(const Json& row, const char* key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

bool rowTrue(const Json& row, const char* key) {
    const auto found = row.find(key);
    // A number 1 or the text "true" does not count.
    return found != row.end() && *found == true;
}

QScrollArea* pageScroll(QVBoxLayout** column) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("page-body-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    *column = new QVBoxLayout(holder);
    (*column)->setSpacing(16);
    // The layout must already be set on the holder here; the scroll area then owns the holder.
    scroll->setWidget(holder);
    return scroll;
}

}  // namespace tovera
