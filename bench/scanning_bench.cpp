// Reading typical GS1 scans, and the time from a scan's last key (its Enter)
// to the scan reaching the screen through a shown window.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_main.h"
#include "features/scanning/scanned_code.h"
#include "features/scanning/scanner_listener.h"

namespace {

// Times the parsing of four fixed scan texts, and separately the delay between a Return key event
// and the listener's callback. The second feeds made-up key events straight to a shown window and
// reports its own measured time. This constant must stay above the BENCHMARK_CAPTURE lines, which
// use it while the file's statics are initialised in order.
const std::string kGtin = "09501101530003";

void parseScan(benchmark::State& state, const std::string& scan) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(tovera::ScannedCode::parse(scan));
    }
}

BENCHMARK_CAPTURE(parseScan, box_ean13, std::string("6223000123454"));
// The literal is split after \x1D because a hex escape takes every hex digit that follows, and
// would swallow the 21.
BENCHMARK_CAPTURE(parseScan, gs1_with_gs, "]d201" + kGtin + "17250600" + "10AB12" + "\x1D" + "21SERIAL9");
BENCHMARK_CAPTURE(parseScan, gs1_batch_serial_run_together, "01" + kGtin + "17250600" + "10AB1221SERIAL9");
BENCHMARK_CAPTURE(parseScan, gs1_bracketed_price, "(01)" + kGtin + "(17)250600(10)AB12(3922)1250");

// sendEvent delivers before it returns, so the event can live on the stack.
void send(QWindow* window, QEvent::Type type, int key, quint32 scanCode, const QString& text, ulong at) {
    QKeyEvent event(type, key, Qt::NoModifier, scanCode, 0, 0, text);
    event.setTimestamp(at);
    QCoreApplication::sendEvent(window, &event);
}

void lastKeyToScan(benchmark::State& state) {
    QWidget window;
    std::chrono::steady_clock::time_point scanned;
    window.setLayout(new QVBoxLayout);
    window.layout()->addWidget(new tovera::ScannerListener(
        new QLineEdit, [&](const QString&) { scanned = std::chrono::steady_clock::now(); }, true));
    window.show();
    // Null until the native window exists, hence after show.
    QWindow* handle = window.windowHandle();
    ulong at = 1000;
    for (auto _ : state) {
        for (int digit = 1; digit <= 8; ++digit) {
            // Time stamps are invented, not waited for: the first scan's digits fall at 1005 to
            // 1040 and its Return at 1045, and the next scan starts at 2050.
            send(handle, QEvent::KeyPress, Qt::Key_0 + digit, 0x01 + digit, QString::number(digit), at += 5);
            send(handle, QEvent::KeyRelease, Qt::Key_0 + digit, 0x01 + digit, QString::number(digit), at);
        }
        const auto enter = std::chrono::steady_clock::now();
        send(handle, QEvent::KeyPress, Qt::Key_Return, 0x1C, QStringLiteral("\r"), at += 5);
        // Relies on the callback having run by the time send returns. The digits before it are
        // left out of the figure.
        state.SetIterationTime(std::chrono::duration<double>(scanned - enter).count());
        send(handle, QEvent::KeyRelease, Qt::Key_Return, 0x1C, QStringLiteral("\r"), at);
        at += 1000;
    }
}

BENCHMARK(lastKeyToScan)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, which picks its platform as it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return tovera::bench::runBenchmarks(argc, argv);
}
