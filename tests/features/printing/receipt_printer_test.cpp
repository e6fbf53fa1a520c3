/*
 * Checks how a printer choice is decoded, saved and then used to print. The decoding tests go from
 * JSON text or a PrinterChoice through fromJson and compare fields. The fixture tests load
 * PrinterSettings from a preferences file in a temporary folder, call choose, and hand the
 * settings to a ReceiptPrinter with a LAN link. What a FakePrinter receives is decoded back into a
 * picture and compared with the same page rendered directly, so layout, dots and sending are
 * covered together. A choice has to be made before a print can succeed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "features/printing/lan_printer_link.h"
#include "features/printing/off_screen_render.h"
#include "features/printing/printed_pictures.h"
#include "features/printing/printer_settings.h"
#include "features/printing/receipt_layout.h"
#include "features/printing/receipt_printer.h"
#include "features/printing/receipt_samples.h"
#include "platform/preferences_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "support/fake_printer.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::runTask;

// Returns nullopt where fromJson refuses the value, so a test can tell a refused choice from one
// accepted with defaults.
std::optional<PrinterChoice> decoded(const char* text) {
    return PrinterChoice::fromJson(parseJsonText(text));
}

// A choice needs a name and a text address. The empty object, the array, null and a numeric
// address each give no choice at all.
TEST(PrinterChoice, ReadsStoredChoicesLeniently) {
    EXPECT_FALSE(decoded("{}"));
    EXPECT_FALSE(decoded("[]"));
    EXPECT_FALSE(decoded("null"));
    EXPECT_FALSE(decoded(R"({"name": "P", "address": 5})"));

    // With only name and address stored, the kind falls back to bluetooth and the width to 384
    // dots.
    const auto plain = decoded(R"({"name": "Thermal", "address": "COM4"})");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->kind, PrinterKind::bluetooth);
    EXPECT_EQ(plain->dots, 384);

    // Bad optional fields fall back one by one instead of losing the printer. 577 is a number but
    // not an accepted width, and "576" is text, so both end at 384.
    for (const char* text : {R"({"name": "P", "address": "a", "kind": "serial", "dots": 577})",
                             R"({"name": "P", "address": "a", "kind": 3, "dots": "576"})"}) {
        const auto odd = decoded(text);
        ASSERT_TRUE(odd) << text;
        EXPECT_EQ(odd->kind, PrinterKind::bluetooth) << text;
        EXPECT_EQ(odd->dots, 384) << text;
    }
}

TEST(PrinterChoice, RoundTripsEveryKindAndWidth) {
    for (const PrinterKind kind : {PrinterKind::bluetooth, PrinterKind::usb, PrinterKind::lan, PrinterKind::windows}) {
        for (const int dots : {384, 576}) {
            const PrinterChoice choice{QStringLiteral("Printer"), QStringLiteral("address"), dots, kind};
            const auto back = PrinterChoice::fromJson(choice.toJson());
            ASSERT_TRUE(back);
            EXPECT_EQ(back->name, choice.name);
            EXPECT_EQ(back->address, choice.address);
            EXPECT_EQ(back->dots, dots);
            EXPECT_EQ(back->kind, kind);
        }
    }
}

// Identity is kind plus address. Another name and width still match, while the same address under
// another kind does not.
TEST(PrinterChoice, IsThePrinterOfItsKindAndAddress) {
    const PrinterChoice usb{QStringLiteral("A"), QStringLiteral("path"), 384, PrinterKind::usb};
    EXPECT_TRUE(usb.same(PrinterChoice{QStringLiteral("B"), QStringLiteral("path"), 576, PrinterKind::usb}));
    EXPECT_FALSE(usb.same(PrinterChoice{QStringLiteral("A"), QStringLiteral("path"), 384, PrinterKind::windows}));
    EXPECT_FALSE(usb.same(std::nullopt));
}

// Member order matters: the store needs the folder, the scheduler needs the clock and the link
// needs the scheduler. Members are built in this order and destroyed in reverse.
class ReceiptPrinterTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    PreferencesStore store{folder.filePath(QStringLiteral("preferences.json"))};
    test::ManualClock clock;
    test::ManualScheduler scheduler{clock};
    std::shared_ptr<PrinterLink> lan = std::make_shared<LanPrinterLink>(scheduler, std::chrono::seconds(6));
};

TEST_F(ReceiptPrinterTest, StoresTheChoiceAsCompactJsonAndNotifies) {
    auto settings = runTask(PrinterSettings::load(store));
    EXPECT_FALSE(settings->choice());
    int changes = 0;
    QObject::connect(settings.get(), &PrinterSettings::changed, [&changes] { ++changes; });
    runTask(settings->choose({QStringLiteral("Network printer"), QStringLiteral("192.168.1.50:9100"), 576, PrinterKind::lan}));
    EXPECT_EQ(changes, 1);
    // The whole text is compared, so the key order and the lack of spaces count as well as the
    // values.
    EXPECT_EQ(store.text(QStringLiteral("printer.choice")),
              QStringLiteral(R"({"name":"Network printer","address":"192.168.1.50:9100","dots":576,"kind":"lan"})"));
    // A new settings object reads the choice back from the store, not from the memory of the
    // object that made it.
    const auto again = runTask(PrinterSettings::load(store));
    ASSERT_TRUE(again->choice());
    EXPECT_EQ(again->choice()->dots, 576);

    // Stored text that does not parse loads as no choice, and load does not throw.
    ASSERT_TRUE(store.setText(QStringLiteral("printer.choice"), QStringLiteral("not json")));
    EXPECT_FALSE(runTask(PrinterSettings::load(store))->choice());
}

TEST_F(ReceiptPrinterTest, AChoiceTheStoreRefusesIsNotTaken) {
    // A plain file stands where the path below needs a folder, so the preferences file cannot be
    // written under it.
    QFile blocker(folder.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferencesStore unwritable(folder.filePath(QStringLiteral("blocker/preferences.json")));
    auto settings = runTask(PrinterSettings::load(unwritable));
    int changes = 0;
    QObject::connect(settings.get(), &PrinterSettings::changed, [&changes] { ++changes; });
    EXPECT_THROW(runTask(settings->choose({QStringLiteral("P"), QStringLiteral("COM4"), 384, PrinterKind::bluetooth})),
                 StateError);
    // A failed save must leave the settings as they were: no choice taken and no changed signal
    // sent.
    EXPECT_FALSE(settings->choice());
    EXPECT_EQ(changes, 0);
}

TEST_F(ReceiptPrinterTest, PrintsNothingWithoutAChoice) {
    ReceiptPrinter printer(runTask(PrinterSettings::load(store)), lan);
    EXPECT_FALSE(runTask(printer.print(test::sampleReceipt(), false)));
}

TEST_F(ReceiptPrinterTest, AReceiptPrintedToTheNetworkPrinterDecodesToTheRenderedPage) {
    test::FakePrinter device;
    auto settings = runTask(PrinterSettings::load(store));
    runTask(settings->choose({QStringLiteral("Network printer"), device.address(), 576, PrinterKind::lan}));
    ReceiptPrinter printer(settings, lan);
    EXPECT_TRUE(runTask(printer.print(test::sampleReceipt(), true)));
    while (device.jobs().empty()) QCoreApplication::processEvents();

    // The job arrives through the event loop, so front() is read only after the loop above has
    // seen one. The null check matters because two null pictures would compare equal.
    const QImage printed = test::FakePrinter::printedPage(device.jobs().front());
    const QImage rendered = test::printedDots(runTask(renderReceipt(test::sampleReceipt(), true, 576)));
    ASSERT_FALSE(printed.isNull());
    EXPECT_EQ(printed.size(), rendered.size());
    EXPECT_EQ(printed, rendered);
}

// The printer is built before a choice exists and shares the settings object, so the later choose
// takes effect without a new printer.
TEST_F(ReceiptPrinterTest, ASlipPrintsAtTheChosenWidth) {
    test::FakePrinter device;
    auto settings = runTask(PrinterSettings::load(store));
    ReceiptPrinter printer(settings, lan);
    const PrintableBuilder slip = [](double width) { return receiptWidget(test::bareReceipt(), false, width); };
    EXPECT_FALSE(runTask(printer.printWidget(slip)));
    runTask(settings->choose({QStringLiteral("Network printer"), device.address(), 384, PrinterKind::lan}));
    EXPECT_TRUE(runTask(printer.printWidget(slip)));
    while (device.jobs().empty()) QCoreApplication::processEvents();
    EXPECT_EQ(test::FakePrinter::printedPage(device.jobs().front()), test::printedDots(runTask(renderPrintable(slip, 384))));
}

TEST_F(ReceiptPrinterTest, TheDevicesPrinterIsMadeOnceAndNoneWhenHeadless) {
    DeviceReceiptPrinter device(store, lan, false);
    ReceiptPrinter* first = runTask(device.forThisDevice());
    ReceiptPrinter* second = runTask(device.forThisDevice());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);

    DeviceReceiptPrinter headless(store, lan, true);
    EXPECT_EQ(runTask(headless.forThisDevice()), nullptr);
    // The variable belongs to the whole process, so it is removed again before the last check and
    // for tests that run later.
    qputenv("TOVERA_HEADLESS", "true");
    EXPECT_FALSE(ReceiptPrinter::onThisDevice());
    qunsetenv("TOVERA_HEADLESS");
    EXPECT_TRUE(ReceiptPrinter::onThisDevice());
}

}  // namespace
}  // namespace tovera
