#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include "platform/linux_printer_transport.h"
#include "support/temp_folder.h"

namespace tovera {
namespace {

class LinuxPrinterTransportTest : public test::TempFolderTest {
protected:
    // Makes the parent folders as needed. With `program` set, the owner may execute the file,
    // which the transport needs to run a script as lpstat or lp. A failed ASSERT here leaves only
    // this helper, not the test that called it.
    void write(const QString& name, const QByteArray& content, bool program = false) {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        if (program) file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A file that can't be opened reads as empty, the same as an empty file.
    QByteArray read(const QString& name) {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The port list is captured by value, because the returned function outlives this call's
    // parameter.
    LinuxPrinterPlaces places(std::vector<SerialPortEntry> ports = {}) {
        return {path(QStringLiteral("bin/lpstat")), path(QStringLiteral("bin/lp")), path(QStringLiteral("dev/usb")),
                path(QStringLiteral("sys/usbmisc")), [ports] { return ports; }};
    }
};

TEST_F(LinuxPrinterTransportTest, FindsQueuesThenUsbThenBluetoothPrinters) {
    write(QStringLiteral("bin/lpstat"),
          "#!/bin/sh\n[ \"$1\" = -v ] || exit 3\n"
          "echo 'device for Front_Desk: usb://Thermal/80?serial=1'\n"
          "echo 'device for ToFile: file:///tmp/out.prn'\n"
          "echo 'device for Office: socket://192.168.1.9:9100'\n",
          true);
    write(QStringLiteral("dev/usb/lp0"), {});
    // lp1 gets no sysfs entry and lp2 below gets a product name of blanks only; both are listed as
    // "USB printer".
    write(QStringLiteral("dev/usb/lp1"), {});
    write(QStringLiteral("dev/usb/lp2"), {});
    write(QStringLiteral("sys/usbmisc/lp0/product"), "POS-80 Thermal\n");
    QDir().mkpath(path(QStringLiteral("sys/usbmisc/lp0/device")));
    write(QStringLiteral("sys/usbmisc/lp2/product"), "   \n");
    QDir().mkpath(path(QStringLiteral("sys/usbmisc/lp2/device")));
    // Only the rfcomm ports count as Bluetooth, so ttyS0 is left out. A port without a description
    // is named "Bluetooth", and the port name in brackets tells two printers apart.
    const LinuxPrinterTransport transport(places({{QStringLiteral("/dev/rfcomm0"), QString()},
                                                  {QStringLiteral("/dev/ttyS0"), QStringLiteral("Serial")},
                                                  {QStringLiteral("/dev/rfcomm1"), QStringLiteral("MTP-II")}}));
    const std::vector<FoundPrinter> found = transport.findAll();
    std::vector<std::tuple<LocalPrinterKind, QString, QString>> seen;
    for (const FoundPrinter& printer : found) seen.emplace_back(printer.kind, printer.name, printer.address);
    // The comparison covers order too: queues, then USB, then Bluetooth. A queue's address is its
    // own name, while the other kinds carry a device path.
    const std::vector<std::tuple<LocalPrinterKind, QString, QString>> expected{
        {LocalPrinterKind::spooler, QStringLiteral("Front_Desk"), QStringLiteral("Front_Desk")},
        {LocalPrinterKind::spooler, QStringLiteral("Office"), QStringLiteral("Office")},
        {LocalPrinterKind::usb, QStringLiteral("POS-80 Thermal"), path(QStringLiteral("dev/usb/lp0"))},
        {LocalPrinterKind::usb, QStringLiteral("USB printer"), path(QStringLiteral("dev/usb/lp1"))},
        {LocalPrinterKind::usb, QStringLiteral("USB printer"), path(QStringLiteral("dev/usb/lp2"))},
        {LocalPrinterKind::bluetooth, QStringLiteral("Bluetooth (rfcomm0)"), QStringLiteral("/dev/rfcomm0")},
        {LocalPrinterKind::bluetooth, QStringLiteral("MTP-II (rfcomm1)"), QStringLiteral("/dev/rfcomm1")}};
    EXPECT_EQ(seen, expected);
}

TEST_F(LinuxPrinterTransportTest, NamesFromTheSystemAreShownWithoutControlsAndNoQueueIsAPath) {
    // A queue name with a slash, a control character, a space or a text-direction mark drops the
    // whole queue instead of being cleaned, since a changed name would no longer address it.
    // Kitchen is named on two lines, the first without an address, and is listed once, with the
    // carriage return doing no harm.
    write(QStringLiteral("bin/lpstat"),
          "#!/bin/sh\n"
          "printf 'device for ../../etc/passwd: socket://a\\n'\n"
          "printf 'device for Bell\\007: socket://a\\n'\n"
          "printf 'device for Two Words: socket://a\\n'\n"
          "printf 'device for Back\\342\\200\\256wards: socket://a\\n'\n"
          "printf 'device for Kitchen\\r\\n'\n"
          "printf 'device for Kitchen: ipp://k/\\r\\n'\n",
          true);
    write(QStringLiteral("dev/usb/lp0"), {});
    // Product and port names are only shown, so they are cleaned and kept. The escape character
    // goes but its printable tail stays, which gives "POS[2J-80Thermal".
    write(QStringLiteral("sys/usbmisc/lp0/product"), "POS\x1b[2J-80\r\nThermal\xe2\x80\xae\n");
    QDir().mkpath(path(QStringLiteral("sys/usbmisc/lp0/device")));
    const LinuxPrinterTransport transport(
        places({{QStringLiteral("/dev/rfcomm0"), QStringLiteral("\u202EMTP\tII\x07 ")}}));
    std::vector<QString> names;
    for (const FoundPrinter& printer : transport.findAll()) names.push_back(printer.name);
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Kitchen"), QStringLiteral("POS[2J-80Thermal"),
                                           QStringLiteral("MTPII (rfcomm0)")}));
}

TEST_F(LinuxPrinterTransportTest, WithoutCupsThereAreNoQueues) {
    const LinuxPrinterTransport transport(places());
    EXPECT_TRUE(transport.findAll().empty());
    EXPECT_FALSE(transport.send(LocalPrinterKind::spooler, QStringLiteral("Front_Desk"), QByteArray("x")));
}

TEST_F(LinuxPrinterTransportTest, SpoolerSendsARawJobWithTheQueueAsOneArgument) {
    write(QStringLiteral("bin/lp"),
          QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1'\ncat > '%2'\n")
              .arg(path(QStringLiteral("args")), path(QStringLiteral("job")))
              .toUtf8(),
          true);
    const LinuxPrinterTransport transport(places());
    // The length is given because the data holds a zero byte, where a plain C string would end: 12
    // bytes, of which 5 come before the zero.
    const QByteArray bytes("\x1b@\x1dv0\x00raster", 12);
    ASSERT_TRUE(transport.send(LocalPrinterKind::spooler, QStringLiteral("Front Desk; rm -rf /"), bytes));
    // The semicolon and spaces arrive inside one argument, so no shell has split or run the name.
    EXPECT_EQ(read(QStringLiteral("args")), "-d|Front Desk; rm -rf /|-o|raw|-t|Tovera receipt|");
    EXPECT_EQ(read(QStringLiteral("job")), bytes);
    EXPECT_TRUE(transport.send(LocalPrinterKind::spooler, QStringLiteral("Front_Desk"), QByteArray()));
}

TEST_F(LinuxPrinterTransportTest, UsbWritesTheDeviceFileAndNeverCreatesOne) {
    write(QStringLiteral("dev/usb/lp0"), {});
    const LinuxPrinterTransport transport(places());
    const QByteArray bytes(10000, 'x');
    ASSERT_TRUE(transport.send(LocalPrinterKind::usb, path(QStringLiteral("dev/usb/lp0")), bytes));
    EXPECT_EQ(read(QStringLiteral("dev/usb/lp0")), bytes);
    // An empty job to a device that is there succeeds; the one below fails because lp9 is absent.
    EXPECT_TRUE(transport.send(LocalPrinterKind::usb, path(QStringLiteral("dev/usb/lp0")), QByteArray()));
    EXPECT_FALSE(transport.send(LocalPrinterKind::usb, path(QStringLiteral("dev/usb/lp9")), bytes));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("dev/usb/lp9"))));
}

TEST_F(LinuxPrinterTransportTest, BluetoothWritesTheSerialPortExclusively) {
    int controller = -1;
    // The transport opens the port by name, so the test keeps only the controller end to read
    // from.
    int port = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&controller, &port, name, nullptr, nullptr), 0);
    ::close(port);
    const LinuxPrinterTransport transport(places());
    const QByteArray bytes(9000, 'b');
    ASSERT_TRUE(transport.send(LocalPrinterKind::bluetooth, QString::fromLocal8Bit(name), bytes));
    QByteArray received;
    // Without blocking, read gives -1 once the buffer is drained, which ends the loop instead of
    // waiting for more. Nothing is read until send has returned, so all 9000 bytes have to fit in
    // the terminal's buffer.
    fcntl(controller, F_SETFL, O_NONBLOCK);
    char chunk[4096];
    for (ssize_t got = 0; (got = ::read(controller, chunk, sizeof chunk)) > 0;) received.append(chunk, got);
    EXPECT_EQ(received, bytes);
    ::close(controller);
    EXPECT_FALSE(transport.send(LocalPrinterKind::bluetooth, QStringLiteral("/dev/rfcomm-missing"), bytes));
}

}  // namespace
}  // namespace tovera
