/*
 * Builds a button that runs press on each click; press must hold a callable, as nothing here
 * checks it. The button gets no parent, so the caller places it.
 */
#include "features/receiving/receiving_screen_kit.h"

#include <QPushButton>

namespace tovera::receiving {

TvButton* button(const TvButtonStyle& style, const QString& label, const QString& key, std::function<void()> press,
                 bool enabled) {
    auto* made = new TvButton(style, label);
    if (!key.isEmpty()) made->setObjectName(key);
    made->setEnabled(enabled);
    QObject::connect(made, &QPushButton::clicked, made, [press = std::move(press)] { press(); });
    return made;
}

}  // namespace tovera::receiving
