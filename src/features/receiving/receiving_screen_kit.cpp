#include "features/receiving/receiving_screen_kit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace tovera::receiving {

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

TvButton* button(const TvButtonStyle& style, const QString& label, const QString& key, std::function<void()> press,
                 bool enabled) {
    auto* made = new TvButton(style, label);
    if (!key.isEmpty()) made->setObjectName(key);
    made->setEnabled(enabled);
    QObject::connect(made, &QPushButton::clicked, made, [press = std::move(press)] { press(); });
    return made;
}

}  // namespace tovera::receiving
