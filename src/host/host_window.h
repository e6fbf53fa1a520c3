#pragma once

#include <QPointer>
#include <QWidget>

#include "entry/app_entry.h"

class QVBoxLayout;

namespace tovera {

// The host's one top-level window. It stays hidden until the app module has
// set its content, keeps that content filling it and focused, follows the
// desktop's light or dark title bar, and once told so ends the event loop when
// it is closed.
class HostWindow final : public QWidget, public ContentSlot {
public:
    HostWindow();

    // Title, and the outer window's origin and size in logical pixels (Qt
    // scales them for the screen's DPI); the window stays hidden. Throws
    // HostStartFailure when the platform cannot make the window.
    void open(const QString& title, QPoint origin, QSize size);
    // The same at the middle of the screen's free area, never past its top or
    // start, so a window of the screen's size fills it rather than running past it.
    void openCentred(const QString& title, QSize size);
    void setContent(QWidget* content) override;
    bool hasContent() const { return content_ != nullptr; }
    void setQuitWhenClosed(bool quit) { quitWhenClosed_ = quit; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    bool quitWhenClosed_ = false;
};

}  // namespace tovera
