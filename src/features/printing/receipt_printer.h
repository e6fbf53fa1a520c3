#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <QCoro/QCoroTask>

#include "features/printing/off_screen_render.h"
#include "features/printing/printer_link.h"
#include "features/printing/receipt_document.h"

namespace tovera {

class PreferencesStore;
class PrinterSettings;
class Scheduler;

// The one object every screen prints through: lays a receipt or a slip out at
// the chosen paper width, turns it into ESC/POS raster bytes and hands them to
// the link of the chosen printer's kind. No retries, no queue.
class ReceiptPrinter {
public:
    ReceiptPrinter(std::shared_ptr<PrinterSettings> settings, std::shared_ptr<PrinterLink> links)
        : settings_(std::move(settings)), links_(std::move(links)) {}

    // A headless test run (TOVERA_HEADLESS is "true") uses no printer, and
    // screens hide their printer controls.
    static bool underTest();
    static bool onThisDevice() { return !underTest(); }

    PrinterSettings& settings() const noexcept { return *settings_; }
    PrinterLink& links() const noexcept { return *links_; }

    // False, with nothing rendered, while no printer is chosen; true once the
    // link took the bytes. The choice read first is used for the whole job.
    QCoro::Task<bool> print(ReceiptDocument document, bool arabic);
    QCoro::Task<bool> printWidget(PrintableBuilder slip);

    // True the first time only: a print nobody asked for, made while no printer
    // is chosen, says once where the printer is chosen rather than at every sale.
    bool takeChoiceHint() noexcept { return !std::exchange(choiceHinted_, true); }

private:
    std::shared_ptr<PrinterSettings> settings_;
    std::shared_ptr<PrinterLink> links_;
    bool choiceHinted_ = false;
};

// The device's receipt printer, made once from the stored choice at the
// first ask and shared by every later one; none in a headless run.
class DeviceReceiptPrinter {
public:
    DeviceReceiptPrinter(PreferencesStore& store, std::shared_ptr<PrinterLink> links, bool headless = ReceiptPrinter::underTest())
        : store_(store), links_(std::move(links)), headless_(headless) {}

    QCoro::Task<ReceiptPrinter*> forThisDevice();

private:
    PreferencesStore& store_;
    std::shared_ptr<PrinterLink> links_;
    bool headless_;
    std::unique_ptr<ReceiptPrinter> printer_;
    std::exception_ptr failure_;
};

// The one map of the program: windows, usb and bluetooth to the local
// printer link, lan to a network link with a 6 s time-out.
std::shared_ptr<PrinterLink> standardPrinterLinks(Scheduler& scheduler);

}  // namespace tovera
