/*
 * Drives the printer panel, its controller and the stored printer choice over scripted links, a
 * fake network printer and a scheduler run by hand, and checks what the widgets show as well as
 * what the settings hold. The fixture's open() wires links, printer, controller and panel around
 * the shared settings and hands them back as one bundle, so a test can act on a widget or on the
 * controller and read the effect in the settings. A choice the panel has to start from is stored
 * before open(). Several tests repeat in English and Arabic and save a picture of the panel.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include "features/printing/device_printer_links.h"
#include "features/printing/lan_printer_link.h"
#include "features/printing/off_screen_render.h"
#include "features/printing/printer_panel.h"
#include "features/printing/printer_panel_controller.h"
#include "features/printing/printed_pictures.h"
#include "features/printing/printer_settings.h"
#include "features/printing/receipt_printer.h"
#include "features/printing/scripted_printer_link.h"
#include "platform/preferences_store.h"
#include "support/fake_printer.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "support/screen_presses.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/list_item_card.h"
#include "ui/design/text_view.h"
#include "ui/look_fixture.h"

namespace tovera {
namespace {

using test::runTask;

// The address also names the printer's entry in the panel: COM5 below is found as "printer-COM5".
// Both constants are 384 dots wide, so a test that needs a 576 dot choice derives it with
// withDots.
const PrinterChoice kUsb{QStringLiteral("POS-80 Thermal"), QStringLiteral("/dev/usb/lp0"), 384, PrinterKind::usb};
const PrinterChoice kBluetooth{QStringLiteral("MTP-II (COM5)"), QStringLiteral("COM5"), 384, PrinterKind::bluetooth};

class PrinterPanelTest : public test::LookTest {
protected:
    // Members initialise in this order: the folder has to exist before the store's path is made
    // from it, the clock before the scheduler, and the store before the settings are loaded from
    // it. The folder is new for each test, so a choice saved by one test does not reach the next.
    QTemporaryDir folder;
    PreferencesStore store{folder.filePath(QStringLiteral("preferences.json"))};
    test::ManualClock clock;
    test::ManualScheduler scheduler{clock};
    std::shared_ptr<PrinterSettings> settings = runTask(PrinterSettings::load(store));

    // The panel over links that find `printers` (or fail with `failure`) and a network printer link.
    struct Shown {
        // Members are destroyed from last to first, so the panel goes before its controller, and
        // the controller before the printer and links it was built on. Keep this order. The
        // objects live on the heap, so the references between them still hold after the bundle is
        // returned from open().
        std::shared_ptr<PrinterLink> links;
        std::unique_ptr<ReceiptPrinter> printer;
        std::unique_ptr<PrinterPanelController> controller;
        std::unique_ptr<PrinterPanel> panel;
    };
    // An empty `now` is passed on to the controller as it is; the test that checks the receipt's
    // date passes its own clock.
    Shown open(std::vector<PrinterChoice> printers, std::optional<QString> failure = std::nullopt,
               PrinterPanelController::Now now = {}) {
        Shown shown;
        // One link object is registered for both USB and Bluetooth, so the two kinds share the
        // given printers and the given failure. The network kind gets a LanPrinterLink instead,
        // which the tests below point at a FakePrinter on a real port.
        const auto local = std::make_shared<test::ScriptedLink>(std::move(printers), std::move(failure));
        shown.links = std::make_shared<DevicePrinterLinks>(DevicePrinterLinks::Links{
            {PrinterKind::usb, local}, {PrinterKind::bluetooth, local},
            {PrinterKind::lan, std::make_shared<LanPrinterLink>(scheduler, std::chrono::seconds(6))}});
        shown.printer = std::make_unique<ReceiptPrinter>(settings, shown.links);
        shown.controller = std::make_unique<PrinterPanelController>(*settings, *shown.links, *shown.printer, std::move(now));
        shown.panel = std::make_unique<PrinterPanel>(*shown.controller);
        shown.panel->resize(520, 860);
        // Runs what building the panel queued on the event loop, so that a test reads the panel
        // after that work and not before it. The number of rounds is fixed, so open() returns even
        // if more events keep coming.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        return shown;
    }
    // Searches the whole tree under the panel by object name. The result is null when the name is
    // absent and also when the widget is not a T, so a caller that dereferences it relies on both.
    template <typename T = QWidget>
    static T* key(QWidget& panel, const QString& name) {
        return panel.findChild<T*>(name);
    }
    static bool visible(QWidget& panel, const QString& name) {
        // isVisibleTo asks whether the widget would show if the panel did, so this gives a true
        // answer before panel.show(). A widget that does not exist counts as not visible.
        QWidget* found = key(panel, name);
        return found != nullptr && found->isVisibleTo(&panel);
    }
    // Stores the choice straight in the settings, past the panel and its controller.
    void choose(const PrinterChoice& choice) { runTask(settings->choose(choice)); }
    // Shown, with the layouts settled as the event loop settles them.
    static void showNow(QWidget& panel) {
        panel.show();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

TEST_F(PrinterPanelTest, WithoutAChoiceTheWidthIsFixedAndNothingCanBeTested) {
    for (const bool dark : {false, true}) {
        for (const char* locale : {"en", "ar"}) {
            // The look is set before open(), so the panel is built in this language and theme.
            show(locale, dark);
            Shown shown = open({});
            QWidget& panel = *shown.panel;
            // findChild does not consider the panel itself, so this name belongs to a widget
            // inside it.
            ASSERT_NE(key(panel, QStringLiteral("printer-panel")), nullptr);
            EXPECT_TRUE(visible(panel, QStringLiteral("printer-none")));
            EXPECT_FALSE(visible(panel, QStringLiteral("printer-problem")));
            // With no printer chosen, 384 dots is the width marked, yet the button is disabled: a
            // width is changed on a chosen printer.
            EXPECT_TRUE(key<ToggleButton>(panel, QStringLiteral("printer-paper-384"))->selected());
            EXPECT_FALSE(key(panel, QStringLiteral("printer-paper-384"))->isEnabled());
            EXPECT_FALSE(key(panel, QStringLiteral("printer-test"))->isEnabled());
            // The checks above need no shown panel. The text check and the picture do, since they
            // depend on settled sizes.
            showNow(panel);
            test::expectTextsWhole(panel);
            ASSERT_TRUE(test::saveScreenImage(&panel, QStringLiteral("printer-panel"), QStringLiteral("none")));
            panel.hide();
        }
    }
}

TEST_F(PrinterPanelTest, TheChosenNetworkPrinterIsListedSelectedAndInTheField) {
    // The 576 dots differ from the 384 marked without a choice, so the paper check below proves
    // that the stored width was read.
    choose({QStringLiteral("Network printer"), QStringLiteral("192.168.1.50:9100"), 576, PrinterKind::lan});
    for (const char* locale : {"en", "ar"}) {
        show(locale, false);
        Shown shown = open({kUsb, kBluetooth});
        QWidget& panel = *shown.panel;
        EXPECT_EQ(key<QLineEdit>(panel, QStringLiteral("printer-lan-address"))->text(), u"192.168.1.50:9100");
        // The links were given just the USB and Bluetooth printers, so this entry comes from the
        // stored choice and not from the search.
        EXPECT_NE(key(panel, QStringLiteral("printer-192.168.1.50:9100")), nullptr);
        EXPECT_NE(key(panel, QStringLiteral("printer-COM5")), nullptr);
        EXPECT_TRUE(key<ToggleButton>(panel, QStringLiteral("printer-paper-576"))->selected());
        EXPECT_TRUE(key(panel, QStringLiteral("printer-test"))->isEnabled());
        showNow(panel);
        ASSERT_TRUE(test::saveScreenImage(&panel, QStringLiteral("printer-panel"), QStringLiteral("chosen")));
        panel.hide();
    }
}

TEST_F(PrinterPanelTest, ATypedAddressBecomesANetworkPrinter) {
    Shown shown = open({});
    QWidget& panel = *shown.panel;
    auto* field = key<QLineEdit>(panel, QStringLiteral("printer-lan-address"));
    QTest::keyClicks(field, QStringLiteral("192.168.1.50"));
    // Return in the field does the work of the Use button. The address was typed without a port,
    // and 9100 is added both to the stored choice and to the text in the field.
    QTest::keyClick(field, Qt::Key_Return);
    // An assertion, because the lines below dereference the choice.
    ASSERT_TRUE(settings->choice());
    EXPECT_EQ(settings->choice()->address, u"192.168.1.50:9100");
    EXPECT_EQ(settings->choice()->kind, PrinterKind::lan);
    EXPECT_EQ(settings->choice()->name, u"Network printer");
    EXPECT_EQ(field->text(), u"192.168.1.50:9100");

    field->clear();
    QTest::keyClicks(field, QStringLiteral("http://printer"));
    QTest::mouseClick(key(panel, QStringLiteral("printer-lan-use")), Qt::LeftButton);
    // A refused address leaves the earlier choice stored; the reason is given through the
    // controller's addressError.
    EXPECT_EQ(settings->choice()->address, u"192.168.1.50:9100");
    EXPECT_EQ(shown.controller->addressError()->en, u"Type the printer's address, like 192.168.1.50.");
}

// The printer Use adds comes under its address: Use stays under the pointer on a panel that does not scroll.
TEST_F(PrinterPanelTest, UseStaysWhereItIsAndItsPrinterComesUnderTheAddress) {
    for (const char* locale : {"en", "ar"}) {
        show(locale, false);
        Shown shown = open({kUsb});
        QWidget& panel = *shown.panel;
        showNow(panel);
        auto* use = key(panel, QStringLiteral("printer-lan-use"));
        // The place is taken in the panel's coordinates once the layout has settled, so the
        // comparison after the press shows a move inside the panel and not one of the window.
        const QRect before(use->mapTo(&panel, QPoint(0, 0)), use->size());
        QTest::keyClicks(key(panel, QStringLiteral("printer-lan-address")), QStringLiteral("192.168.1.50"));
        QTest::mouseClick(use, Qt::LeftButton);
        // The new entry gets its place when the layouts run on the event loop, so its position is
        // read after these rounds.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QWidget* added = key(panel, QStringLiteral("printer-192.168.1.50:9100"));
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(QRect(use->mapTo(&panel, QPoint(0, 0)), use->size()), before);
        // bottom() is the last pixel row of the button, so a greater y means the entry starts
        // wholly below it.
        EXPECT_GT(added->mapTo(&panel, QPoint(0, 0)).y(), before.bottom());
        EXPECT_TRUE(test::placesKeptUnderPress(panel));
        panel.hide();
    }
}

TEST_F(PrinterPanelTest, AnotherPrinterKeepsThePaperWidth) {
    choose(kBluetooth.withDots(576));
    Shown shown = open({kUsb, kBluetooth});
    // kUsb itself carries 384 dots, but the choice stored before it had 576, and that width is
    // carried over to the new printer.
    runTask(shown.controller->choose(kUsb));
    // same() holds here although the stored choice has 576 dots and kUsb 384, so it compares the
    // printer and not the paper width.
    EXPECT_TRUE(kUsb.same(settings->choice()));
    EXPECT_EQ(settings->choice()->dots, 576);
    runTask(shown.controller->paper(384));
    EXPECT_EQ(settings->choice()->dots, 384);
    EXPECT_TRUE(shown.controller->chosen(kUsb));
}

TEST_F(PrinterPanelTest, AFailedSearchShowsTheWarningInsteadOfAnEmptyList) {
    for (const char* locale : {"en", "ar"}) {
        show(locale, true);
        Shown shown = open({}, QStringLiteral("UNAVAILABLE"));
        QWidget& panel = *shown.panel;
        // A failed search and a search that found nothing are told apart: exactly one of the two
        // notices shows, the reverse of the test without a choice.
        EXPECT_TRUE(visible(panel, QStringLiteral("printer-problem")));
        EXPECT_FALSE(visible(panel, QStringLiteral("printer-none")));
        showNow(panel);
        ASSERT_TRUE(test::saveScreenImage(&panel, QStringLiteral("printer-panel"), QStringLiteral("problem")));
        panel.hide();
    }
}

// The program runs on Linux: the panel sends the cashier to this system's
// Bluetooth settings and lists its installed printers as the system's.
TEST_F(PrinterPanelTest, ItNamesThisSystemsSettingsAndPrinters) {
    // The kind is PrinterKind::windows, yet its label has to be the system's own wording; the
    // otherSystem check below fails if the name of the kind reaches the screen.
    const PrinterChoice installed{QStringLiteral("Office laser"), QStringLiteral("office-laser"), 576, PrinterKind::windows};
    struct Case {
        const char* locale;
        QString settings;
        QString kind;
        QString otherSystem;
    };
    for (const Case& each : {Case{"en", QStringLiteral("pair the Bluetooth printer in the system's Bluetooth settings"),
                                  QStringLiteral("Installed in the system"), QStringLiteral("Windows")},
                             Case{"ar", QStringLiteral("اربط طابعة البلوتوث من إعدادات البلوتوث في النظام"),
                                  QStringLiteral("مثبتة في النظام"), QStringLiteral("ويندوز")}}) {
        show(each.locale, false);
        Shown shown = open({kUsb, kBluetooth, installed});
        QStringList texts;
        for (const TextView* text : shown.panel->findChildren<TextView*>()) texts << text->text();
        // Joined with line breaks so that a phrase cannot match across two neighbouring texts. The
        // settings hint is looked for as part of a longer text, while the kind has to be a whole
        // text by itself.
        const QString all = texts.join(u'\n');
        EXPECT_TRUE(all.contains(each.settings)) << all.toStdString();
        EXPECT_TRUE(texts.contains(each.kind)) << all.toStdString();
        EXPECT_FALSE(all.contains(each.otherSystem)) << all.toStdString();
    }
}

TEST_F(PrinterPanelTest, TheTestReceiptGoesToTheChosenPrinter) {
    test::FakePrinter device;
    choose({QStringLiteral("Network printer"), device.address(), 384, PrinterKind::lan});
    show("ar", false);
    Shown shown = open({});
    // The task can end before the fake printer has taken in the job, so the loop below keeps the
    // event loop running until one arrives.
    runTask(shown.controller->test());
    while (device.jobs().empty()) QCoreApplication::processEvents();
    EXPECT_FALSE(test::FakePrinter::printedPage(device.jobs().front()).isNull());
    EXPECT_TRUE(visible(*shown.panel, QStringLiteral("printer-test-result")));
    EXPECT_EQ(key<TextView>(*shown.panel, QStringLiteral("printer-test-result"))->text(), u"أُرسل الإيصال التجريبي.");
    showNow(*shown.panel);
    ASSERT_TRUE(test::saveScreenImage(shown.panel.get(), QStringLiteral("printer-panel"), QStringLiteral("tested")));

    // The fake printer is destroyed at the end of the block and gives up its port, which leaves an
    // address on this computer where nothing listens.
    quint16 closed = 0;
    {
        test::FakePrinter gone;
        closed = gone.port();
    }
    choose({QStringLiteral("Network printer"), QStringLiteral("127.0.0.1:%1").arg(closed), 384, PrinterKind::lan});
    // The failed send does not throw out of the task. It ends as a message in testResult, which
    // the panel can show.
    runTask(shown.controller->test());
    EXPECT_EQ(shown.controller->testResult()->en,
              u"The printer at this address did not answer. Check it is on and on the same network.");
}

// The test receipt is dated by the clock the panel is given, the pharmacy's on the Main.
TEST_F(PrinterPanelTest, TheTestReceiptIsDatedOnTheClockItIsGiven) {
    test::FakePrinter device;
    choose({QStringLiteral("Network printer"), device.address(), 384, PrinterKind::lan});
    // A fixed moment in a zone three hours ahead of UTC, so the printed date depends neither on
    // the day the test runs nor on the computer's zone.
    const QDateTime pharmacyNow(QDate(2026, 3, 2), QTime(1, 41), QTimeZone(3 * 3600));
    Shown shown = open({}, std::nullopt, [pharmacyNow] { return pharmacyNow; });
    runTask(shown.controller->test());
    while (device.jobs().empty()) QCoreApplication::processEvents();
    const QImage printed = test::FakePrinter::printedPage(device.jobs().front());
    // The same receipt is rendered in English at 384 dots and turned into printed dots, then
    // compared pixel by pixel with what the printer received. QImage treats pictures of different
    // formats as unequal, hence the conversion below.
    const QImage expected = test::printedDots(
        runTask(renderReceipt(PrinterPanelController::testReceipt(pharmacyNow), false, 384)));
    EXPECT_TRUE(printed == expected.convertToFormat(printed.format())) << "the test receipt is not dated 02/03/2026  01:41";
}

TEST(PrinterPanelPlace, ADialogFrom600OnAFullPageBelow) {
    // A wide window is still refused at a height of 599, and a width of exactly 600 is accepted,
    // so the limit includes 600 and width alone is not enough.
    EXPECT_FALSE(printerPanelInDialog(QSize(1280, 599)));
    EXPECT_TRUE(printerPanelInDialog(QSize(600, 900)));
}

}  // namespace
}  // namespace tovera
