/*
 * Feeds made-up key events to a ScannerListener and checks which runs of keys it reports as scans
 * and what the focused control still receives. The fixture puts the listener around a text field
 * and a KeyRecorder; press stamps an event with a chosen time and sends it to the window, so the
 * results don't hang on how fast the test runs. Reported codes gather in scans, while keys that
 * got through are read from the recorder or the field. Times must rise within a test, because the
 * gaps between keys decide where a burst begins. The last test drives ScanBuffer directly, without
 * a window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>
#include <vector>

#include "features/scanning/scan_buffer.h"
#include "features/scanning/scanner_listener.h"
#include "ui/controls/window_overlay.h"

namespace tovera {
namespace {

using std::chrono::milliseconds;

// One key of the keyboard: its place (PC scan code), its Qt key and what it
// types under the US and the Arabic (101) layouts.
struct KeyCap {
    // The place stays the same when the layout changes; the text does not.
    std::uint32_t scanCode;
    int key;
    QString us;
    QString arabic;
    bool shift = false;
};

const KeyCap kA{0x1E, Qt::Key_A, "A", "\u0650", true};
const KeyCap kS{0x1F, Qt::Key_S, "S", "\u064D", true};
const KeyCap kQ{0x10, Qt::Key_Q, "q", "\u0636"};
const KeyCap kSemicolon{0x27, Qt::Key_Semicolon, ";", "\u0643"};
const KeyCap kQuestion{0x35, Qt::Key_Question, "?", "\u061F", true};
const KeyCap kMinus{0x0C, Qt::Key_Minus, "-", "-"};
const KeyCap kGrave{0x29, Qt::Key_QuoteLeft, "`", "\u0630"};
const KeyCap kBackslash{0x2B, Qt::Key_Backslash, "\\", "\\"};

// Takes 0 to 9. The digit row runs from 1 to 9 and then 0, so 1 gives 0x02 and 9 gives 0x0A, while
// 0 needs its own code, 0x0B.
KeyCap digit(int value) {
    const std::uint32_t scanCode = value == 0 ? 0x0B : 0x01 + static_cast<std::uint32_t>(value);
    // U+0660 is the Arabic-Indic zero and the other digits follow in order, so 5 types U+0665.
    return {scanCode, Qt::Key_0 + value, QString::number(value), QString(QChar(0x0660 + value))};
}

enum class Layout { us, arabic };

// A focusable control that records the keys that reach it.
class KeyRecorder : public QWidget {
public:
    KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
    QString received;
    int enters = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Enter also adds its "\r" to received below, so an Enter that gets through shows in both
        // members.
        if (event->key() == Qt::Key_Return) ++enters;
        received += event->text();
    }
};

class ScannerListenerTest : public ::testing::Test {
protected:
    void SetUp() override { showListener(true); }

    void showListener(bool inTextFields) {
        // Nothing here is deleted by hand: the layouts make field and recorder children of content
        // and the listener a child of window, and Qt parents delete their children.
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        field = new QLineEdit;
        recorder = new KeyRecorder;
        column->addWidget(field);
        column->addWidget(recorder);
        window.setLayout(new QVBoxLayout);
        listener = new ScannerListener(content, [this](const QString& code) { scans.push_back(code); }, inTextFields);
        window.layout()->addWidget(listener);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // Focus takes hold in an active window, so this wait comes before setFocus. A failure
        // leaves the helper early, and since it runs within SetUp, GoogleTest then skips the test
        // body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Tests start with the recorder focused; those about text fields move the focus
        // themselves.
        recorder->setFocus();
    }

    // Presses and releases one key in the window the way the window system
    // delivers it, at a moment of the keyboard's clock.
    void press(QWidget& target, const KeyCap& cap, Layout layout, milliseconds at, Qt::KeyboardModifiers extra = {}) {
        const Qt::KeyboardModifiers modifiers = (cap.shift ? Qt::ShiftModifier : Qt::NoModifier) | extra;
        const QString& text = layout == Layout::us ? cap.us : cap.arabic;
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, cap.key, modifiers, cap.scanCode, 0, 0, text);
            // Gaps are judged by this stamp and not by real time, which lets a test tell 100 ms
            // from 101 ms exactly.
            event.setTimestamp(static_cast<ulong>(at.count()));
            // Sent to the QWindow and not to a widget, so Qt finds the focused widget itself. The
            // target must have been shown before, or it has no window handle.
            QCoreApplication::sendEvent(target.windowHandle(), &event);
        }
    }

    void enter(QWidget& target, milliseconds at) { press(target, {0x1C, Qt::Key_Return, "\r", "\r"}, Layout::us, at); }

    // The keys 10 ms apart from `start`, then Enter 10 ms after the last.
    void scan(const std::vector<KeyCap>& keys, Layout layout, milliseconds start = milliseconds(1000)) {
        // Four keys from 1000 fall at 1000, 1010, 1020 and 1030, and Enter at 1040.
        milliseconds at = start;
        for (const KeyCap& cap : keys) {
            press(window, cap, layout, at);
            at += milliseconds(10);
        }
        enter(window, at);
    }

    QWidget window;
    QLineEdit* field = nullptr;
    KeyRecorder* recorder = nullptr;
    ScannerListener* listener = nullptr;
    std::vector<QString> scans;
};

TEST_F(ScannerListenerTest, AFastBurstIsOneScanWhoseLaterKeysAreConsumed) {
    scan({digit(1), digit(2), digit(3), digit(4)}, Layout::us);
    EXPECT_EQ(scans, std::vector<QString>{"1234"});
    // Keys are held back from the third on, so "3", "4" and the Enter are missing here.
    EXPECT_EQ(recorder->received, "12") << "the first two keys of a burst pass on";
    EXPECT_EQ(recorder->enters, 0);
}

TEST_F(ScannerListenerTest, ShortBurstsSlowEntersAndPausesAreNoScans) {
    // Three keys and an Enter are one key short of a scan.
    scan({digit(1), digit(2), digit(3)}, Layout::us, milliseconds(1000));
    EXPECT_TRUE(scans.empty());
    EXPECT_EQ(recorder->enters, 1) << "the Enter of no scan reaches the control";
    // The buffer was emptied: two more keys do not complete the earlier three.
    scan({digit(4), digit(5)}, Layout::us, milliseconds(1050));
    EXPECT_TRUE(scans.empty());

    press(window, digit(1), Layout::us, milliseconds(2000));
    press(window, digit(2), Layout::us, milliseconds(2010));
    press(window, digit(3), Layout::us, milliseconds(2020));
    press(window, digit(4), Layout::us, milliseconds(2030));
    enter(window, milliseconds(2131));
    EXPECT_TRUE(scans.empty()) << "Enter 101 ms after the last key";

    // 100 ms is still one burst; 101 ms starts a new one.
    press(window, digit(9), Layout::us, milliseconds(3000));
    press(window, digit(8), Layout::us, milliseconds(3101));
    press(window, digit(7), Layout::us, milliseconds(3201));
    press(window, digit(6), Layout::us, milliseconds(3301));
    press(window, digit(5), Layout::us, milliseconds(3401));
    enter(window, milliseconds(3501));
    EXPECT_EQ(scans, std::vector<QString>{"8765"});
}

TEST_F(ScannerListenerTest, ArabicLayoutScansReadAsTheUsLayout) {
    const std::vector<KeyCap> keys{kA, kS, kQ, kMinus, digit(1), digit(2), digit(0), kSemicolon, kQuestion, kGrave,
                                   kBackslash};
    scan(keys, Layout::us);
    // The same places and Shift states now come with Arabic text, so the expected code cannot be
    // copied from what the events type.
    scan(keys, Layout::arabic, milliseconds(5000));
    EXPECT_EQ(scans, (std::vector<QString>{"ASq-120;?`\\", "ASq-120;?`\\"}));
}

TEST_F(ScannerListenerTest, AScanIntoAFocusedFieldIsTakenBackOut) {
    // setText leaves the cursor at the end, so the burst lands right behind "ab".
    field->setText("ab");
    field->setFocus();
    bool returned = false;
    QObject::connect(field, &QLineEdit::returnPressed, [&] { returned = true; });

    for (int i = 0; i < 4; ++i) press(window, digit(5 + i), Layout::arabic, milliseconds(1000 + 10 * i));
    EXPECT_EQ(field->text(), u"ab\u0665\u0666\u0667\u0668") << "the field receives every key of the burst";
    enter(window, milliseconds(1040));

    // The code reads 5678 while the field held Arabic digits. Taking the burst out therefore has
    // to match the text that was typed, not the code that was read.
    EXPECT_EQ(scans, std::vector<QString>{"5678"});
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_FALSE(returned);
}

TEST_F(ScannerListenerTest, AScanAwayFromTheCursorStaysInTheField) {
    field->setFocus();
    for (int i = 0; i < 4; ++i) press(window, digit(i), Layout::us, milliseconds(1000 + 10 * i));
    // Only "0" now stands before the cursor, not the typed "0123", so the field is left alone. The
    // scan itself is still reported.
    field->setCursorPosition(1);
    enter(window, milliseconds(1040));
    EXPECT_EQ(scans, std::vector<QString>{"0123"});
    EXPECT_EQ(field->text(), "0123");
}

TEST_F(ScannerListenerTest, ControlBracketAddsAGroupSeparatorThatTypedNothing) {
    field->setFocus();
    press(window, digit(0), Layout::us, milliseconds(1000));
    press(window, digit(1), Layout::us, milliseconds(1010));
    // The line edit does not insert this control character: the code gains a separator, but the
    // typed text to take back out is just "0110A".
    press(window, {0x1B, Qt::Key_BracketRight, "\x1D", "\x1D"}, Layout::us, milliseconds(1020), Qt::ControlModifier);
    press(window, digit(1), Layout::us, milliseconds(1030));
    press(window, digit(0), Layout::us, milliseconds(1040));
    press(window, kA, Layout::us, milliseconds(1050));
    enter(window, milliseconds(1060));
    // The literal is split because a hex escape takes in every hex digit that follows, and "10A"
    // would become part of it.
    EXPECT_EQ(scans, std::vector<QString>{QString("01\x1D" "10A")});
    EXPECT_EQ(field->text(), "");
}

class ScannerListenerOutsideFieldsTest : public ScannerListenerTest {
protected:
    void SetUp() override { showListener(false); }
};

TEST_F(ScannerListenerOutsideFieldsTest, NothingIsReadWhileATextFieldHasTheFocus) {
    field->setFocus();
    bool returned = false;
    QObject::connect(field, &QLineEdit::returnPressed, [&] { returned = true; });
    scan({digit(1), digit(2), digit(3), digit(4)}, Layout::us);
    EXPECT_TRUE(scans.empty());
    // No key is held back here, unlike the third and fourth key of a burst that reaches the
    // recorder.
    EXPECT_EQ(field->text(), "1234");
    EXPECT_TRUE(returned);

    recorder->setFocus();
    scan({digit(1), digit(2), digit(3), digit(4)}, Layout::us, milliseconds(2000));
    EXPECT_EQ(scans, std::vector<QString>{"1234"});
}

TEST_F(ScannerListenerTest, AListenerUnderAnOpenDialogReactsToNothing) {
    QDialog dialog(&window);
    auto* dialogField = new QLineEdit(&dialog);
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialogField->setFocus();
    // The keys go to the dialog's own window, and its field has to keep the whole burst.
    for (int i = 0; i < 4; ++i) press(dialog, digit(i), Layout::us, milliseconds(1000 + 10 * i));
    enter(dialog, milliseconds(1040));
    EXPECT_TRUE(scans.empty());
    EXPECT_EQ(dialogField->text(), "0123");

    dialog.close();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    recorder->setFocus();
    scan({digit(4), digit(3), digit(2), digit(1)}, Layout::us, milliseconds(2000));
    EXPECT_EQ(scans, std::vector<QString>{"4321"});
}

TEST_F(ScannerListenerTest, AListenerUnderOneOfTheAppsOwnOverlaysReactsToNothing) {
    // The app's panels, drawer and sheets are widgets inside the window, not modal windows.
    auto* overlay = new QWidget(&window);
    markWindowOverlay(*overlay);
    overlay->setGeometry(window.rect());
    overlay->show();
    // The recorder still has the focus and the keys still go to the same window, so the silence
    // can come only from the marked overlay.
    scan({digit(1), digit(2), digit(3), digit(4)}, Layout::us);
    EXPECT_TRUE(scans.empty());

    // Hiding is enough to make the listener read again; the overlay still exists and keeps its
    // mark.
    overlay->hide();
    scan({digit(4), digit(3), digit(2), digit(1)}, Layout::us, milliseconds(2000));
    EXPECT_EQ(scans, std::vector<QString>{"4321"});
}

TEST(ScanBufferTest, EnterEndsTheBurstWhateverFollows) {
    ScanBuffer buffer;
    EXPECT_EQ(buffer.enter(milliseconds(0)), std::nullopt) << "no key before";
    EXPECT_FALSE(buffer.add("a", milliseconds(0), "x"));
    EXPECT_FALSE(buffer.add("b", milliseconds(100), "y"));
    // The result turns true at the third key of a burst and tells the caller to hold the key back.
    // The gaps of 100 ms keep the burst together.
    EXPECT_TRUE(buffer.add("c", milliseconds(200), "z"));
    EXPECT_TRUE(buffer.add("d", milliseconds(300), ""));
    EXPECT_EQ(buffer.enter(milliseconds(400)), "abcd");
    // The code and the typed text are gathered apart: "d" typed nothing, so it is in the code but
    // not here.
    EXPECT_EQ(buffer.lastTyped(), "xyz");
    EXPECT_FALSE(buffer.add("e", milliseconds(410), "e")) << "the buffer was emptied";
    EXPECT_EQ(buffer.enter(milliseconds(420)), std::nullopt);
    EXPECT_EQ(buffer.lastTyped(), "xyz") << "kept from the last accepted scan";
}

}  // namespace
}  // namespace tovera
