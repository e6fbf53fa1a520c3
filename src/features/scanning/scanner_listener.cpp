/*
 * Turns the key events of the whole application into scans. The event filter takes the events that
 * reach a window and passes on those hardwareKeyOf can read as keys, and handle() feeds the
 * presses to one scan buffer with their time stamps. The buffer's answers decide whether a key is
 * consumed, and an Enter that completes a code sends it to the callback. Hidden listeners, and
 * those with something standing over them, let every key through.
 */
#include "features/scanning/scanner_listener.h"

#include <QApplication>
#include <QVBoxLayout>

#include "features/scanning/focused_text_box.h"
#include "features/scanning/hardware_key.h"
#include "features/scanning/us_keyboard_layout.h"
#include "ui/controls/window_overlay.h"

namespace tovera {
namespace {

// Scanners send GS1's FNC1 as Ctrl+].
constexpr std::uint32_t kBracketRight = 0x70030;
const QString kGroupSeparator(QChar(0x1D));

}  // namespace

ScannerListener::ScannerListener(QWidget* child, OnScan onScan, bool inTextFields, QWidget* parent)
    : QWidget(parent), child_(child), onScan_(std::move(onScan)), inTextFields_(inTextFields) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);
    qApp->installEventFilter(this);
}

bool ScannerListener::eventFilter(QObject* watched, QEvent* event) {
    // A key reaches its window first, then the focused control: reading it at
    // the window sees each key once, before the control does.
    if (!watched->isWindowType()) return false;
    const std::optional<HardwareKey> key = hardwareKeyOf(*event);
    return key && handle(*key);
}

bool ScannerListener::onCurrentRoute() const {
    // An open popup is looked at before a modal dialog. With neither open, top stays null and only
    // an overlay can block the listener.
    const QWidget* top = QApplication::activePopupWidget();
    if (top == nullptr) top = QApplication::activeModalWidget();
    return (top == nullptr || top == window()) && !windowOverlayOver(*this);
}

bool ScannerListener::handle(const HardwareKey& key) {
    if (!isVisible() || key.phase == HardwareKey::Phase::release) return false;
    if (!onCurrentRoute()) return false;
    const std::optional<FocusedTextBox> textBox = FocusedTextBox::find();
    if (textBox && !inTextFields_) return false;

    if (key.logicalKey == Qt::Key_Return || key.logicalKey == Qt::Key_Enter) {
        const std::optional<QString> code = buffer_.enter(key.timeStamp);
        if (!code) return false;
        // The field is cleared of the scan before the callback runs, so the callback finds it
        // without the scanned characters.
        if (textBox) textBox->takeBack(buffer_.lastTyped());
        onScan_(*code);
        return true;
    }
    bool burst = false;
    if (key.physicalKey == kBracketRight && key.control) {
        burst = buffer_.add(kGroupSeparator, key.timeStamp, {});
    } else {
        if (key.character.isEmpty()) return false;
        // The buffer gets both readings: the US one for the code, the typed one to match what a
        // text field received.
        burst = buffer_.add(sameOnAnyLayout(key.physicalKey.value_or(0), key.character, key.shift), key.timeStamp,
                            key.character);
    }
    return burst && !textBox;
}

}  // namespace tovera
