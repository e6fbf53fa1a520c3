#include "host/host_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "host/host_failure.h"
#include "platform/desktop/host_title_bar.h"

namespace tovera {

HostWindow::HostWindow() : layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void HostWindow::open(const QString& title, QPoint origin, QSize size) {
    setWindowTitle(title);
    // Origin and size are the outer window's. The frame is subtracted where the
    // platform knows it before the window is shown (Windows does); where the
    // window manager adds it later, the frame comes on top of the size.
    create();
    if (!windowHandle() || !windowHandle()->handle()) throw HostStartFailure("The window could not be made");
    move(origin);
    resize(size.shrunkBy(windowHandle()->frameMargins()));
    applyTitleBarTheme(*this);
}

void HostWindow::openCentred(const QString& title, QSize size) {
    const QRect room = screen()->availableGeometry();
    const QPoint spare((room.width() - size.width()) / 2, (room.height() - size.height()) / 2);
    open(title, room.topLeft() + QPoint(std::max(0, spare.x()), std::max(0, spare.y())), size);
}

void HostWindow::setContent(QWidget* content) {
    if (!content) return;
    delete content_;
    content_ = content;
    layout_->addWidget(content_);
    // Activating the window gives the content the keyboard focus.
    setFocusProxy(content_);
    content_->setFocus();
    show();
}

void HostWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Queued, so that a close before the loop runs still ends it.
    if (event->isAccepted() && quitWhenClosed_) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

void HostWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ThemeChange) applyTitleBarTheme(*this);
    QWidget::changeEvent(event);
}

bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (isDesktopColourChange(eventType, message)) applyTitleBarTheme(*this);
    return QWidget::nativeEvent(eventType, message, result);
}

}  // namespace tovera
