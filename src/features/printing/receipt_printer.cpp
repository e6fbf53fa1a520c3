/*
 * Prints a receipt or another slip in two steps: it is rendered to a gray picture at the chosen
 * printer's width, then encoded as an ESC/POS raster and sent through the printer links.
 * DeviceReceiptPrinter loads the settings on first use and keeps either the printer or the failure
 * for later calls.
 */
#include "features/printing/receipt_printer.h"

#include "features/printing/device_printer_links.h"
#include "features/printing/escpos_raster.h"
#include "features/printing/lan_printer_link.h"
#include "features/printing/printer_settings.h"
#include "features/printing/windows_printer.h"
#include "platform/printer_transport.h"

namespace tovera {
namespace {

// The links are held here, so a job ends even if its printer object is gone.
QCoro::Task<bool> sendPicture(std::shared_ptr<PrinterLink> links, PrinterChoice choice, ReceiptPicture picture) {
    auto sending = links->send(std::move(choice), escposRaster(picture.gray, picture.width, picture.height));
    co_await std::move(sending);
    // Reached only if send did not throw, so a failed job surfaces as an exception, while false
    // means that no printer is chosen.
    co_return true;
}

}  // namespace

// Only the exact text "true" counts; an unset variable or "1" does not.
bool ReceiptPrinter::underTest() { return qEnvironmentVariable("TOVERA_HEADLESS") == u"true"; }

QCoro::Task<bool> ReceiptPrinter::print(ReceiptDocument document, bool arabic) {
    // One copy of the choice serves the whole job, so the picture goes to the printer whose width
    // it was rendered for, even if the settings change meanwhile.
    const std::optional<PrinterChoice> choice = settings_->choice();
    if (!choice) co_return false;
    // Taken before the first co_await; no member is read after it, so the job does not need this
    // object while it waits.
    const std::shared_ptr<PrinterLink> links = links_;
    auto rendering = renderReceipt(std::move(document), arabic, choice->dots);
    ReceiptPicture picture = co_await std::move(rendering);
    auto sending = sendPicture(links, *choice, std::move(picture));
    co_return co_await std::move(sending);
}

QCoro::Task<bool> ReceiptPrinter::printWidget(PrintableBuilder slip) {
    const std::optional<PrinterChoice> choice = settings_->choice();
    if (!choice) co_return false;
    // As in print, members are read before the first wait.
    const std::shared_ptr<PrinterLink> links = links_;
    auto rendering = renderPrintable(std::move(slip), choice->dots);
    ReceiptPicture picture = co_await std::move(rendering);
    auto sending = sendPicture(links, *choice, std::move(picture));
    co_return co_await std::move(sending);
}

QCoro::Task<ReceiptPrinter*> DeviceReceiptPrinter::forThisDevice() {
    if (headless_) co_return nullptr;
    // A kept failure also stops a new attempt, so later calls rethrow it without loading again.
    if (!printer_ && !failure_) {
        try {
            auto loading = PrinterSettings::load(store_);
            std::shared_ptr<PrinterSettings> settings = co_await std::move(loading);
            // Tested again because another call may have finished loading during the wait;
            // replacing its printer would leave that caller's pointer dangling.
            if (!printer_) printer_ = std::make_unique<ReceiptPrinter>(std::move(settings), links_);
        } catch (...) {
            failure_ = std::current_exception();
        }
    }
    if (failure_) std::rethrow_exception(failure_);
    // Still owned by this object, so the pointer must not outlive it.
    co_return printer_.get();
}

std::shared_ptr<PrinterLink> standardPrinterLinks(Scheduler& scheduler) {
    // One link serves the Windows, USB and Bluetooth kinds; a LAN printer has its own.
    const auto local = std::make_shared<WindowsPrinterLink>(systemPrinterTransport());
    return std::make_shared<DevicePrinterLinks>(DevicePrinterLinks::Links{
        {PrinterKind::windows, local},
        {PrinterKind::usb, local},
        {PrinterKind::bluetooth, local},
        {PrinterKind::lan, std::make_shared<LanPrinterLink>(scheduler, std::chrono::seconds(6))}});
}

}  // namespace tovera
