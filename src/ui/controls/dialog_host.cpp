/*
 * Watches the whole application's events for modal dialogs that have a parent. When one is shown,
 * it is fitted into its parent's window and a dimming child widget is laid over that window; when
 * it is hidden, the widget goes. The dialog carries the pointer to its scrim in a dynamic
 * property, so the host itself keeps no state per dialog.
 */
#include "ui/controls/dialog_host.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPointer>

#include "ui/controls/window_overlay.h"
#include "ui/design/tovera_colors.h"

namespace tovera {

namespace {

// The dimmed layer over the window under a dialog; it follows the window's size and goes with the dialog.
class DialogScrim : public QWidget {
public:
    DialogScrim(QWidget* under, QDialog* dialog) : QWidget(under) {
        setObjectName(QStringLiteral("dialog-scrim"));
        markWindowOverlay(*this);
        setGeometry(under->rect());
        under->installEventFilter(this);
        // The scrim is a child of the window, not of the dialog, so its end has to be tied to the
        // dialog's here.
        connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // The window still has to handle its own resize, so the event is passed on.
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QColor dim = ToveraColors::of().text;
        dim.setAlphaF(0.32);
        QPainter(this).fillRect(rect(), dim);
    }
};

const char kScrimProperty[] = "toveraDialogScrim";

void fitInto(QDialog& dialog, const QWidget& under) {
    const QRect area = under.geometry();
    // A sheet that covers its whole window (a small window's camera) keeps it.
    if (dialog.geometry() == area) return;
    // A window of 400 by 300 leaves room for 352 by 252; one narrower than 48 gives 0 instead of a
    // negative size.
    const QSize room = (area.size() - QSize(2 * DialogHost::margin, 2 * DialogHost::margin)).expandedTo(QSize(0, 0));
    dialog.resize(dialog.size().boundedTo(room));
    QRect placed(QPoint(), dialog.size());
    placed.moveCenter(area.center());
    dialog.move(placed.topLeft());
}

}  // namespace

void DialogHost::install(QApplication& application) {
    // The host is a direct child of the application, which is how a second call finds it and adds
    // no second filter.
    if (application.findChild<DialogHost*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
    application.installEventFilter(new DialogHost(&application));
}

bool DialogHost::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog == nullptr || !dialog->isWindow() || !dialog->isModal() || dialog->parentWidget() == nullptr) return false;
    auto* scrim = dialog->property(kScrimProperty).value<QObject*>();
    if (event->type() == QEvent::Hide) {
        if (auto* shown = qobject_cast<QWidget*>(scrim)) {
            shown->hide();
            shown->deleteLater();
        }
        // Without this the next show would find the old pointer and build no scrim.
        dialog->setProperty(kScrimProperty, QVariant());
        return false;
    }
    QWidget* under = dialog->parentWidget()->window();
    fitInto(*dialog, *under);
    // A scrim still recorded from an earlier show is kept, so the window is not dimmed twice.
    if (scrim == nullptr) dialog->setProperty(kScrimProperty, QVariant::fromValue<QObject*>(new DialogScrim(under, dialog)));
    return false;
}

}  // namespace tovera
