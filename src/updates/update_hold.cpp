/*
 * Keeps a hold on the engine in step with the widget's place in the tree and its flag.
 * Construction, a new parent, being shown and setHolding() all lead to follow(), which settles the
 * hold with the engine in scope; the destructor releases it.
 */
#include "updates/update_hold.h"

#include <QEvent>
#include <QVBoxLayout>

#include "updates/app_updates.h"
#include "updates/app_updates_scope.h"

namespace tovera {

UpdateHold::UpdateHold(QWidget* child, bool holding, QWidget* parent) : QWidget(parent), holding_(holding) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    follow();
}

UpdateHold::~UpdateHold() {
    if (updates_) updates_->unhold(this);
}

void UpdateHold::setHolding(bool holding) {
    holding_ = holding;
    follow();
}

bool UpdateHold::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) follow();
    return QWidget::event(event);
}

void UpdateHold::follow() {
    AppUpdates* found = AppUpdatesScope::find(this);
    // The former engine is released first, or it would stay held by a widget that no longer
    // follows it.
    if (found != updates_) {
        if (updates_) updates_->unhold(this);
        updates_ = found;
    }
    if (!updates_) return;
    if (holding_) {
        updates_->hold(this);
    } else {
        updates_->unhold(this);
    }
}

}  // namespace tovera
