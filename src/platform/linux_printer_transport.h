#pragma once

#include <functional>

#include "platform/printer_transport.h"

namespace tovera {

// A serial port as the system lists it.
struct SerialPortEntry {
    QString portName;
    QString description;
};

// Where the Linux transport looks; tests point it at their own folders,
// programs and ports.
struct LinuxPrinterPlaces {
    // CUPS queues: "lpstat -v" lists them, "lp -d <queue> -o raw" prints.
    QString lpstat = QStringLiteral("lpstat");
    QString lp = QStringLiteral("lp");
    // USB printers: the lp* device files, and their USB product names.
    QString usbDevices = QStringLiteral("/dev/usb");
    QString usbClass = QStringLiteral("/sys/class/usbmisc");
    // Bluetooth serial printers: the rfcomm ports among these.
    std::function<std::vector<SerialPortEntry>()> serialPorts;
};

// The Linux counterparts of the Windows ways to a printer: a raw CUPS queue
// for the spooler, the USB printer device file, a Bluetooth RFCOMM serial
// port through Qt SerialPort.
class LinuxPrinterTransport final : public PrinterTransport {
public:
    explicit LinuxPrinterTransport(LinuxPrinterPlaces places = {});

    std::vector<FoundPrinter> findAll() const override;
    bool send(LocalPrinterKind kind, const QString& address, const QByteArray& bytes) const override;

private:
    std::vector<FoundPrinter> spooled() const;
    std::vector<FoundPrinter> usb() const;
    std::vector<FoundPrinter> bluetooth() const;
    bool sendToQueue(const QString& queue, const QByteArray& bytes) const;

    LinuxPrinterPlaces places_;
};

}  // namespace tovera
