/*
 * Checks the ways a print job reaches a printer: over the network, through the system's own
 * printers, and through DevicePrinterLinks, which picks a link by the printer's kind. Network
 * tests use a fake printer on a real local socket, with manual time for the time-outs; the others
 * use scripted links or a fixed transport. Failures are compared by the code of PrinterFailure,
 * mostly through failureCode().
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <optional>

#include "features/printing/device_printer_links.h"
#include "features/printing/lan_printer_link.h"
#include "features/printing/windows_printer.h"
#include "platform/printer_transport.h"
#include "features/printing/scripted_printer_link.h"
#include "support/fake_printer.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::runTask;
using test::ScriptedLink;

// Runs the task to its end and turns a PrinterFailure into its code, or "none" when it succeeds.
// Any other exception passes through and fails the test.
QString failureCode(QCoro::Task<void> task) {
    try {
        runTask(std::move(task));
    } catch (const PrinterFailure& failure) {
        return failure.code();
    }
    return QStringLiteral("none");
}

TEST(LanPrinterLinkParse, ReadsHostAndPort) {
    struct Case {
        const char* text;
        std::optional<std::pair<const char*, int>> expected;
    };
    // Outer spaces are dropped and a missing port becomes 9100. Ports run from 1 to 65535, so both
    // 65536 and 0 are refused; so are an empty host, a host that begins with a hyphen, and a whole
    // URL.
    for (const Case& row : std::vector<Case>{
             {"  192.168.1.50  ", std::pair{"192.168.1.50", 9100}},
             {"printer-1.shop.local:9101", std::pair{"printer-1.shop.local", 9101}},
             {"printer:65535", std::pair{"printer", 65535}},
             {"printer:65536", std::nullopt},
             {"printer:0", std::nullopt},
             {":9100", std::nullopt},
             {"-printer", std::nullopt},
             {"printer:123456", std::nullopt},
             {"printer:abc", std::nullopt},
             {"http://printer/", std::nullopt},
             {"", std::nullopt},
         }) {
        const auto parsed = LanPrinterLink::parse(QString::fromUtf8(row.text));
        // This must stop the test on a mismatch, because the lines below dereference the expected
        // value whenever parsing succeeded.
        ASSERT_EQ(parsed.has_value(), row.expected.has_value()) << row.text;
        if (parsed) {
            EXPECT_EQ(parsed->first, QString::fromUtf8(row.expected->first)) << row.text;
            EXPECT_EQ(parsed->second, row.expected->second) << row.text;
        }
    }
}

class LanPrinterLinkTest : public ::testing::Test {
protected:
    // The order of these members matters: the scheduler is built on the clock and the link on the
    // scheduler, and they are destroyed the other way round.
    test::ManualClock clock;
    test::ManualScheduler scheduler{clock};
    LanPrinterLink link{scheduler, std::chrono::seconds(6)};

    static PrinterChoice at(const QString& address) {
        return {QStringLiteral("Network printer"), address, 384, PrinterKind::lan};
    }
};

TEST_F(LanPrinterLinkTest, SendsEveryByteAndCloses) {
    test::FakePrinter printer;
    // The length is given by hand: escape, "@" and twelve characters make 14 bytes, repeated to
    // 70,000.
    const QByteArray bytes = QByteArray("\x1b@raster bytes", 14).repeated(5000);
    // A finished send does not mean that the printer has read the job yet, so the events run on
    // until the fake has recorded it.
    runTask(link.send(at(printer.address()), bytes));
    while (printer.jobs().empty()) QCoreApplication::processEvents();
    ASSERT_EQ(printer.jobs().size(), 1u);
    EXPECT_EQ(printer.jobs().front(), bytes);
    // The network link offers no printers by itself; its address comes from the choice passed to
    // send().
    EXPECT_TRUE(runTask(link.paired()).empty());
}

TEST_F(LanPrinterLinkTest, RefusesAnAddressThatNoLongerParsesBeforeConnecting) {
    test::FakePrinter printer;
    // Port 0 does not parse, and the count of connections below proves that the address was
    // checked before a socket was opened.
    EXPECT_EQ(failureCode(link.send(at(QStringLiteral("127.0.0.1:0")), QByteArray("x"))), u"BAD_ADDRESS");
    EXPECT_EQ(printer.connections(), 0);
}

TEST_F(LanPrinterLinkTest, NothingListeningIsANetworkFailure) {
    quint16 closedPort = 0;
    {
        // The fake lives only in this block. Its port was just in use and is closed again, so the
        // connection below finds no listener.
        test::FakePrinter gone;
        closedPort = gone.port();
    }
    EXPECT_EQ(failureCode(link.send(at(QStringLiteral("127.0.0.1:%1").arg(closedPort)), QByteArray("x"))),
              u"NETWORK_FAILED");
}

TEST_F(LanPrinterLinkTest, APrinterThatStopsTakingBytesFailsAfterThreeTimeOuts) {
    // This printer accepts the connection but takes no bytes. The 32 MiB below are more than the
    // socket buffers are expected to hold, so the sending stalls.
    test::FakePrinter printer(0, true);
    std::optional<QString> code;
    // The coroutine uses the lambda's captures after it has been suspended, so the lambda is kept
    // in a variable that outlives the task.
    auto watching = [&]() -> QCoro::Task<void> {
        try {
            auto sending = link.send(at(printer.address()), QByteArray(32 * 1024 * 1024, 'x'));
            co_await std::move(sending);
            code = QStringLiteral("none");
        } catch (const PrinterFailure& failure) {
            code = failure.code();
        }
    };
    // The task starts running at the call and stops at its first wait, so the connection can be
    // awaited before any manual time passes.
    auto running = watching();
    while (printer.connections() == 0) QCoreApplication::processEvents();
    // Manual time moves a second at a time while the socket's events run.
    int seconds = 0;
    // The bound of 40 seconds ends the loop if no failure ever comes.
    while (!code && seconds < 40) {
        // Real socket events need a chance to run between the steps of manual time, or time would
        // run out before the link could react.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        scheduler.advance(std::chrono::seconds(1));
        ++seconds;
    }
    runTask(std::move(running));
    // Three time-outs of 6 seconds make 18. The upper bound leaves room for one more, as the steps
    // are whole seconds.
    EXPECT_GE(seconds, 18);
    EXPECT_LE(seconds, 24);
    EXPECT_EQ(code, u"NETWORK_FAILED");
}

PrinterChoice usbPrinter(const char* name, const char* path) {
    return {QString::fromUtf8(name), QString::fromUtf8(path), 384, PrinterKind::usb};
}

TEST(DevicePrinterLinks, AsksEachLinkOnceAndListsAPrinterOnceUnderItsFirstName) {
    // One link serves three kinds here, yet it must be searched once. The two USB entries share
    // kind and address and become one under the first name, while the windows entry stays apart
    // although its address is the same.
    const auto local = std::make_shared<ScriptedLink>(std::vector{
        usbPrinter("Thermal 80", "\\\\?\\usb#1"), usbPrinter("Thermal 80 again", "\\\\?\\usb#1"),
        PrinterChoice{QStringLiteral("Front desk"), QStringLiteral("\\\\?\\usb#1"), 384, PrinterKind::windows}});
    const auto lan = std::make_shared<ScriptedLink>(std::vector<PrinterChoice>{});
    DevicePrinterLinks links({{PrinterKind::windows, local}, {PrinterKind::usb, local}, {PrinterKind::bluetooth, local},
                              {PrinterKind::lan, lan}});
    const std::vector<PrinterChoice> found = runTask(links.paired());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, u"Thermal 80");
    EXPECT_EQ(found[1].kind, PrinterKind::windows);
    EXPECT_EQ(local->searches, 1);
    EXPECT_EQ(lan->searches, 1);

    // The windows choice goes to the link registered for its kind, which is the shared local one.
    runTask(links.send(found[1], QByteArray("x")));
    EXPECT_EQ(local->sent.size(), 1u);
}

TEST(DevicePrinterLinks, AFailingLinkHidesNothingAnotherFound) {
    const auto failing = std::make_shared<ScriptedLink>(std::vector<PrinterChoice>{}, QStringLiteral("UNAVAILABLE"));
    const auto empty = std::make_shared<ScriptedLink>(std::vector<PrinterChoice>{});
    const auto finding = std::make_shared<ScriptedLink>(std::vector{usbPrinter("Thermal", "usb#2")});

    // Nothing was found and one link failed, so the failure is reported; the empty answer of the
    // other link does not hide it.
    DevicePrinterLinks nothing({{PrinterKind::windows, failing}, {PrinterKind::lan, empty}});
    try {
        runTask(nothing.paired());
        ADD_FAILURE() << "no failure";
    } catch (const PrinterFailure& failure) {
        EXPECT_EQ(failure.code(), u"UNAVAILABLE");
        EXPECT_STREQ(failure.what(), "PrinterFailure(UNAVAILABLE)");
    }

    // With one printer found, the failure of the other link is dropped and the list is returned.
    DevicePrinterLinks some({{PrinterKind::windows, failing}, {PrinterKind::usb, finding}});
    EXPECT_EQ(runTask(some.paired()).size(), 1u);
}

TEST(DevicePrinterLinks, AKindWithoutALinkIsUnavailable) {
    DevicePrinterLinks links({{PrinterKind::lan, std::make_shared<ScriptedLink>(std::vector<PrinterChoice>{})}});
    // The only link is for the network, so a USB printer has nowhere to go.
    EXPECT_EQ(failureCode(links.send(usbPrinter("Thermal", "usb#2"), QByteArray("x"))), u"UNAVAILABLE");
}

// A system whose printers and answers are fixed.
class FixedTransport final : public PrinterTransport {
public:
    // When false, findAll() throws in place of listing printers.
    bool available = true;
    // The answer of send(). The job is recorded either way, so a refused one is in `sent` as well.
    bool accepts = true;
    // Mutable because send() is const in the interface and still has to record the job.
    mutable std::vector<std::tuple<LocalPrinterKind, QString, QByteArray>> sent;

    std::vector<FoundPrinter> findAll() const override {
        if (!available) throw PrinterTransportUnavailable();
        return {{LocalPrinterKind::spooler, QStringLiteral("Front desk"), QStringLiteral("Front desk")},
                {LocalPrinterKind::usb, QStringLiteral("USB printer"), QStringLiteral("\\\\?\\usb#1")},
                {LocalPrinterKind::bluetooth, QStringLiteral("MTP-II (COM5)"), QStringLiteral("COM5")}};
    }
    bool send(LocalPrinterKind kind, const QString& address, const QByteArray& bytes) const override {
        sent.emplace_back(kind, address, bytes);
        return accepts;
    }
};

TEST(WindowsPrinterLink, ListsTheSystemsPrintersAt384DotsAndSendsOnAWorker) {
    const auto transport = std::make_shared<FixedTransport>();
    WindowsPrinterLink link(transport);
    const std::vector<PrinterChoice> found = runTask(link.paired());
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].kind, PrinterKind::windows);
    EXPECT_EQ(found[1].kind, PrinterKind::usb);
    EXPECT_EQ(found[2].kind, PrinterKind::bluetooth);
    // The transport's entries carry only kind, address and name, so the width of 384 dots is added
    // by the link.
    EXPECT_EQ(found[2].dots, 384);

    runTask(link.send(found[0], QByteArray("raster")));
    // Read only after runTask() has returned, when the sending is over.
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0], std::make_tuple(LocalPrinterKind::spooler, QStringLiteral("Front desk"), QByteArray("raster")));

    transport->accepts = false;
    // A refusal by the transport becomes CONNECT_FAILED, while the exception for an absent
    // transport becomes UNAVAILABLE below.
    EXPECT_EQ(failureCode(link.send(found[2], QByteArray("raster"))), u"CONNECT_FAILED");
    transport->available = false;
    try {
        runTask(link.paired());
        ADD_FAILURE() << "no failure";
    } catch (const PrinterFailure& failure) {
        EXPECT_EQ(failure.code(), u"UNAVAILABLE");
    }
}

}  // namespace
}  // namespace tovera
