#pragma once

#include <QSize>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "features/printing/printer_panel_controller.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {

class BusyButton;
class DeviceReceiptPrinter;
class NoticeBanner;
class PanelHeading;
class PrinterLink;
class PrinterPanelController;
class TextView;
class ToggleButton;
class TvButton;

// Where this computer's receipt printer is chosen: the printers found, a
// network printer by address, the paper width and a test print.
class PrinterPanel : public QWidget {
    Q_OBJECT
public:
    explicit PrinterPanel(PrinterPanelController& controller, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void refreshPrinters();

    PrinterPanelController& controller_;
    PanelHeading* heading_;
    NoticeBanner* problem_;
    QVBoxLayout* printers_;
    BusyButton* refresh_;
    TextView* networkLabel_;
    QLineEdit* address_;
    TvButton* use_;
    TextView* addressNote_;
    QVBoxLayout* network_;
    TextView* paperLabel_;
    ToggleButton* narrow_;
    ToggleButton* wide_;
    BusyButton* test_;
    TextView* testResult_;
};

// A dialog at most 560 by 720 when the screen's shortest side is at least
// 600, else a full-screen page titled "Printer".
bool printerPanelInDialog(QSize screen);

// Opens the panel over the context's window for the device's printer;
// nothing in a headless run or when the context is gone by then. Completes
// once the panel is closed. The test receipt is dated by `now`.
QCoro::Task<void> showPrinterPanel(QWidget* context, DeviceReceiptPrinter& device, PrinterLink& links,
                                   PrinterPanelController::Now now = {});

}  // namespace tovera
