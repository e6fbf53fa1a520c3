/*
 * Hangs the engine on a root widget as a dynamic property and finds it by climbing the parent
 * chain, so the nearest marked widget decides.
 */
#include "updates/app_updates_scope.h"

#include <QVariant>
#include <QWidget>

#include "updates/app_updates.h"

namespace tovera {
namespace {

constexpr char scopeProperty[] = "toveraAppUpdates";

}  // namespace

void AppUpdatesScope::place(QWidget* root, AppUpdates* updates) {
    root->setProperty(scopeProperty, QVariant::fromValue(static_cast<QObject*>(updates)));
    if (updates == nullptr) return;
    // A scope never outlives its engine.
    QObject::connect(updates, &QObject::destroyed, root, [root] { root->setProperty(scopeProperty, QVariant()); });
}

AppUpdates* AppUpdatesScope::find(const QWidget* context) {
    for (const QWidget* at = context; at != nullptr; at = at->parentWidget()) {
        // A widget that was never marked, or was cleared, gives an invalid variant here, and the
        // climb goes on to its parent.
        const QVariant placed = at->property(scopeProperty);
        if (placed.isValid()) return qobject_cast<AppUpdates*>(placed.value<QObject*>());
    }
    return nullptr;
}

}  // namespace tovera
