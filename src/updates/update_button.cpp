/*
 * Shows a square icon button while an update engine is in scope, with a dot on it while an update
 * waits. follow() looks the engine up through AppUpdatesScope and listens to its changed signal;
 * refresh() carries the engine's state over to the child widgets. With no engine the button hides
 * and the size hint is zero. A click opens the update panel.
 */
#include "updates/update_button.h"

#include <QEvent>
#include <QPainter>

#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/tovera_language.h"
#include "updates/app_updates.h"
#include "updates/app_updates_scope.h"
#include "updates/update_icon.h"
#include "updates/update_panel.h"

namespace tovera {
namespace {

constexpr int dotSize = 10;
constexpr int dotInset = 3;

// The red dot of a waiting update, ringed in the surface colour.
class UpdateDot : public QWidget {
public:
    explicit UpdateDot(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("update-dot"));
        setFixedSize(dotSize, dotSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        onLookChanged(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colours.surface, 2));
        painter.setBrush(colours.red);
        // Half of the 2-wide pen falls outside the outline, so the inset of 1 keeps the ring
        // within the widget instead of cut off at its edges.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

TvButtonStyle squareStyle(int size) {
    TvButtonStyle style = tvButton(TvButtonKind::secondary);
    style.minimumWidth = size;
    style.minimumHeight = size;
    style.maximumWidth = size;
    style.paddingStart = 0;
    style.paddingEnd = 0;
    return style;
}

}  // namespace

UpdateButton::UpdateButton(int size, int startGap, QWidget* parent)
    : QWidget(parent), size_(size), startGap_(startGap), button_(new TvButton(squareStyle(size), {}, this)),
      icon_(new UpdateIcon(size < 40 ? 18 : 20, &ToveraColors::text, button_)), dot_(new UpdateDot(button_)) {
    button_->setObjectName(QStringLiteral("update-button"));
    button_->setFixedSize(size, size);
    icon_->move((size - icon_->width()) / 2, (size - icon_->height()) / 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(button_, &QPushButton::clicked, this, [this] {
        if (updates_) showUpdatePanel(this, *updates_);
    });
    onLookChanged(this, [this] { refresh(); });
    follow();
}

// The gap belongs to the widget, so it vanishes with the button: a gap of 8 and a size of 40 give
// 48 by 40, or 0 by 0 without an engine.
QSize UpdateButton::sizeHint() const { return updates_ ? QSize(startGap_ + size_, size_) : QSize(0, 0); }

QSize UpdateButton::minimumSizeHint() const { return sizeHint(); }

bool UpdateButton::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show:
            // A new parent may bring another scope, and a scope may have been placed since the
            // last look, so both events search again.
            follow();
            break;
        case QEvent::Resize:
        case QEvent::LayoutDirectionChange:
            // The gap stays on the leading side: on the left normally, on the right when the
            // layout runs right to left.
            button_->move(layoutDirection() == Qt::RightToLeft ? 0 : startGap_, 0);
            placeDot();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void UpdateButton::follow() {
    AppUpdates* found = AppUpdatesScope::find(this);
    // Also entered when the pointer is unchanged but no live connection is held.
    if (found != updates_ || !listening_) {
        disconnect(listening_);
        updates_ = found;
        if (updates_) listening_ = connect(updates_, &AppUpdates::changed, this, [this] { refresh(); });
        // The size hint depends on whether there is an engine, so the layout must ask again.
        updateGeometry();
    }
    refresh();
}

void UpdateButton::refresh() {
    button_->setVisible(updates_ != nullptr);
    if (!updates_) return;
    const bool waiting = updates_->kind() != UpdateKind::none;
    dot_->setVisible(waiting);
    button_->setToolTip(waiting ? ToveraLanguage::tr(QStringLiteral("An update is waiting"),
                                                      QStringLiteral("يوجد تحديث بانتظارك"))
                                : ToveraLanguage::tr(QStringLiteral("App updates"), QStringLiteral("تحديثات التطبيق")));
    placeDot();
}

void UpdateButton::placeDot() {
    // With a size of 40 the dot starts at 40 - 3 - 10 = 27, or at 3 when mirrored.
    const int x = layoutDirection() == Qt::RightToLeft ? dotInset : size_ - dotInset - dotSize;
    dot_->move(x, dotInset);
}

}  // namespace tovera
