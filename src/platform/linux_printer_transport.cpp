/*
 * Finds printers and sends them raw bytes over three routes: a CUPS queue, a USB device file and a
 * Bluetooth serial port. The search gives each printer a kind, a shown name and an address; send
 * takes the kind and address back and picks the matching route. Queues are reached by running
 * lpstat and lp, the other two by writing to the device in chunks. The calls block the calling
 * thread until the work ends or a wait runs out.
 */
#include "platform/linux_printer_transport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSerialPort>
#include <QSerialPortInfo>

#include "platform/device_names.h"
#include "platform/spooler_listing.h"

namespace tovera {
namespace {

constexpr qint64 kChunk = 4096;
constexpr int kProgramWaitMs = 15000;
constexpr int kSerialWriteWaitMs = 15000;

std::vector<SerialPortEntry> systemSerialPorts() {
    std::vector<SerialPortEntry> ports;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        ports.push_back({port.systemLocation(), port.description()});
    }
    return ports;
}

// Runs a program with exactly these arguments, never through a shell, in the C
// locale so its output reads the same everywhere; none when it fails.
std::optional<QByteArray> runProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(kProgramWaitMs)) return std::nullopt;
    process.write(input);
    // Ends the program's standard input once the bytes are written; a program that reads to the
    // end of its input would otherwise wait on.
    process.closeWriteChannel();
    if (!process.waitForFinished(kProgramWaitMs)) {
        process.kill();
        // Waits for the killed process to end, so that QProcess is not destroyed while it still
        // runs.
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    return process.readAllStandardOutput();
}

// Writes in chunks of at most 4096 bytes; a write that takes nothing fails.
template <typename Write>
bool writeChunks(const QByteArray& bytes, Write write) {
    // With 10000 bytes and writes that take all they are offered, the chunks are 4096, 4096 and
    // 1808. A write that takes less is followed by one from the first byte not taken. Empty input
    // succeeds without a write. After a failure, earlier chunks may already have reached the
    // printer.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 took = write(bytes.constData() + written, std::min(kChunk, bytes.size() - written));
        if (took <= 0) return false;
        written += took;
    }
    return true;
}

bool sendToDevice(const QString& path, const QByteArray& bytes) {
    QFile device(path);
    // ExistingOnly keeps a printer that was unplugged from being replaced by a plain file of the
    // same name.
    if (!device.open(QIODevice::WriteOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered)) return false;
    const bool sent = writeChunks(bytes, [&device](const char* data, qint64 size) { return device.write(data, size); });
    device.flush();
    device.close();
    return sent;
}

bool sendToSerialPort(const QString& port, const QByteArray& bytes) {
    QSerialPort serial;
    serial.setPortName(port);
    // Opened exclusively: a second send while one holds the port fails.
    if (!serial.open(QIODevice::WriteOnly)) return false;
    const bool sent = writeChunks(bytes, [&serial](const char* data, qint64 size) {
        const qint64 took = serial.write(data, size);
        // QSerialPort's write only fills a buffer, so each chunk is waited for before the next
        // one. A wait that runs out is reported as 0 bytes taken, which writeChunks treats as
        // failure.
        if (took > 0 && !serial.waitForBytesWritten(kSerialWriteWaitMs)) return qint64(0);
        return took;
    });
    serial.flush();
    serial.close();
    return sent;
}

}  // namespace

LinuxPrinterTransport::LinuxPrinterTransport(LinuxPrinterPlaces places) : places_(std::move(places)) {
    // An empty std::function throws when called, so bluetooth() relies on this default.
    if (!places_.serialPorts) places_.serialPorts = systemSerialPorts;
}

std::vector<FoundPrinter> LinuxPrinterTransport::findAll() const {
    std::vector<FoundPrinter> found = spooled();
    // The order is queues, USB, Bluetooth. A printer reachable in two ways is listed once for
    // each.
    for (std::vector<FoundPrinter> more : {usb(), bluetooth()}) found.insert(found.end(), more.begin(), more.end());
    return found;
}

std::vector<FoundPrinter> LinuxPrinterTransport::spooled() const {
    const std::optional<QByteArray> listing = runProgram(places_.lpstat, {QStringLiteral("-v")});
    // A failed lpstat gives no queues but does not stop the search for the other kinds.
    return listing ? spoolerQueues(*listing) : std::vector<FoundPrinter>{};
}

std::vector<FoundPrinter> LinuxPrinterTransport::usb() const {
    std::vector<FoundPrinter> found;
    const QDir devices(places_.usbDevices);
    // Printer device files are not regular files, so QDir lists them only with the System flag.
    for (const QString& device : devices.entryList({QStringLiteral("lp*")}, QDir::System | QDir::Files, QDir::Name)) {
        // The path must stay uncleaned: "device" is a link, and the system follows it before going
        // up to the folder that holds "product". Shortened as text, lp0/device/../product would
        // become lp0/product.
        QFile product(QDir(places_.usbClass).filePath(device + QStringLiteral("/device/../product")));
        QString name;
        if (product.open(QIODevice::ReadOnly)) name = shownDeviceName(QString::fromUtf8(product.read(1024)));
        found.push_back({LocalPrinterKind::usb, name.isEmpty() ? QStringLiteral("USB printer") : name,
                         devices.filePath(device)});
    }
    return found;
}

std::vector<FoundPrinter> LinuxPrinterTransport::bluetooth() const {
    std::vector<FoundPrinter> found;
    for (const SerialPortEntry& port : places_.serialPorts()) {
        const QString base = port.portName.section(u'/', -1);
        if (!base.startsWith(u"rfcomm")) continue;
        const QString device = shownDeviceName(port.description);
        // "/dev/rfcomm0" without a description is shown as "Bluetooth (rfcomm0)", while the
        // address keeps the full path for opening the port.
        found.push_back({LocalPrinterKind::bluetooth,
                         (device.isEmpty() ? QStringLiteral("Bluetooth") : device) + QStringLiteral(" (") +
                             shownDeviceName(base) + u')',
                         port.portName});
    }
    return found;
}

bool LinuxPrinterTransport::sendToQueue(const QString& queue, const QByteArray& bytes) const {
    // With no file named, lp prints its standard input. Success means that lp took the job and
    // exited with 0, even if it printed no output; it does not mean that the paper is out.
    return runProgram(places_.lp,
                      {QStringLiteral("-d"), queue, QStringLiteral("-o"), QStringLiteral("raw"), QStringLiteral("-t"),
                       QStringLiteral("Tovera receipt")},
                      bytes)
        .has_value();
}

bool LinuxPrinterTransport::send(LocalPrinterKind kind, const QString& address, const QByteArray& bytes) const {
    switch (kind) {
        case LocalPrinterKind::spooler: return sendToQueue(address, bytes);
        case LocalPrinterKind::usb: return sendToDevice(address, bytes);
        case LocalPrinterKind::bluetooth: return sendToSerialPort(address, bytes);
    }
    return false;
}

#ifndef _WIN32
std::shared_ptr<const PrinterTransport> systemPrinterTransport() { return std::make_shared<LinuxPrinterTransport>(); }
#endif

}  // namespace tovera
