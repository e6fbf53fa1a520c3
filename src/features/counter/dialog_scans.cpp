/*
 * Wraps a dialog's content in a ScannerListener whose callback drops the code when no handler was
 * given.
 */
#include "features/counter/dialog_scans.h"

#include "features/scanning/scanner_listener.h"

namespace tovera {

QWidget* scansHandedOn(QWidget* content, std::function<void(const QString& code)> onScan) {
    return new ScannerListener(content, [onScan = std::move(onScan)](const QString& code) {
        if (onScan) onScan(code);
    }, true);
}

}  // namespace tovera
