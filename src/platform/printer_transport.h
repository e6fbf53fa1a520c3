#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace tovera {

// The printers this computer reaches by itself. The values are the printer
// kinds' indexes: a spooler queue, a USB printer, a Bluetooth serial port.
enum class LocalPrinterKind { bluetooth = 0, usb = 1, spooler = 3 };

struct FoundPrinter {
    LocalPrinterKind kind;
    // What the user sees.
    QString name;
    // What a send needs: the COM port or serial device, the device path, the queue name.
    QString address;
};

// A system library or one of its functions is missing: nothing can be searched.
class PrinterTransportUnavailable : public std::runtime_error {
public:
    PrinterTransportUnavailable() : std::runtime_error("The printer system is not available") {}
};

// Blocking searches and sends, run on a background worker with copied
// inputs; nothing is shared between two calls.
class PrinterTransport {
public:
    virtual ~PrinterTransport() = default;

    // Spooler queues, then USB printers, then Bluetooth serial printers; a
    // device that cannot be read fully is left out.
    virtual std::vector<FoundPrinter> findAll() const = 0;
    // True once every byte was handed to the system; false for every refusal.
    virtual bool send(LocalPrinterKind kind, const QString& address, const QByteArray& bytes) const = 0;
};

// The spooler, the USB devices and the serial ports of this system.
std::shared_ptr<const PrinterTransport> systemPrinterTransport();

}  // namespace tovera
