// A till's first view from the moment the Main opens, the Main and each till
// a process of its own as in a shop: the Main held to two cores (taskset
// -c 2,3), as a small shop computer is, each till on two cores of its own.
// At 20,000 and 50,000 products each sold by the box and the strip, with one
// till and with three asking at once: the tills are switched on first, and
// each reads its view the moment the Main serves and making its choices
// starts, and paints it. Figures: the first and the slowest till's painted
// view, and the Main's choices made, all from the Main's opening.
//
//   tovera_lan_processes_bench                  the benchmark, starting the processes below
//   tovera_lan_processes_bench --main <products>
//       seeds and opens the Main, serves once and opens it again, prints "serving <origin> <pairing>..."
//       (a pairing: terminal,token,fingerprint) as it starts making its
//       choices, then "made <seconds>"; quits when its input closes.
//   tovera_lan_processes_bench --till
//       reads "<origin> <terminal>,<token>,<fingerprint>" from its input, reads
//       and paints its first view, prints "painted <choices>" or
//       "failed <why>"; quits when its input closes.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lan_shop_main.h"
#include "painted_counter.h"
#include "screen_bench_main.h"
#include "support/run_task.h"
#include "ui/design/embedded_fonts.h"

namespace {

using namespace tovera;
using Clock = std::chrono::steady_clock;

// Far longer than a till waits, so that a slow figure is still measured.
constexpr std::chrono::minutes kLong{10};
constexpr int kMainCores[] = {2, 3};

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Quits the application once the parent closes this process's input.
void quitWhenInputCloses(QSocketNotifier& input) {
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
}

// Exposes the counter service, which the Main's LAN controller warms as it serves.
class ServingMain final : public bench::ShopMain {
public:
    using ShopMain::counter_;
    using ShopMain::ShopMain;
};

QCoro::Task<void> madeAndTold(ServingMain& main, Clock::time_point opened) {
    QCoro::Task<void> making = main.counter_->warm();
    co_await std::move(making);
    say("made " + std::to_string(secondsSince(opened)));
}

int mainProcess(int products) {
    ServingMain main(products, 1);
    // The Main has served its tills before, and kept their choices in its store: it opens again.
    QCoro::Task<void> served = main.counter_->warm();
    test::runTask(std::move(served), kLong);
    main.reopen();
    std::string serving = "serving " + main.origin().toString().toStdString();
    for (std::size_t at = 0; at < bench::ShopMain::kTills; ++at) {
        const LanPairingResult pairing = main.pairing(at);
        serving += " " + pairing.terminalId + "," + pairing.token + "," + pairing.fingerprint;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    quitWhenInputCloses(input);
    const Clock::time_point opened = Clock::now();
    say(serving);
    QCoro::Task<void> making = madeAndTold(main, opened);
    QCoreApplication::exec();
    return 0;
}

int tillProcess() {
    std::string origin;
    std::string pairing;
    if (!(std::cin >> origin >> pairing)) return 64;
    std::vector<std::string> parts;
    std::stringstream fields(pairing);
    for (std::string part; std::getline(fields, part, ',');) parts.push_back(part);
    if (parts.size() != 3) return 64;
    bench::PaintedTill till(QUrl(QString::fromStdString(origin)), LanPairingResult{parts[1], parts[0], parts[2]});
    if (till.load(kLong)) {
        say("painted " + std::to_string(till.controller().view()->choices.size()));
    } else {
        std::string why = "no view";
        try {
            if (till.controller().error()) std::rethrow_exception(till.controller().error());
        } catch (const std::exception& failure) {
            why = failure.what();
        }
        say("failed " + why);
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    quitWhenInputCloses(input);
    QCoreApplication::exec();
    return 0;
}

// A process of this program on the given cores, its error channel in the benchmark's.
std::unique_ptr<QProcess> started(const std::vector<int>& cores, const QStringList& arguments) {
    QStringList list;
    for (const int core : cores) list << QString::number(core);
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral("taskset"),
                   QStringList{QStringLiteral("-c"), list.join(u','), QCoreApplication::applicationFilePath()} + arguments);
    return process;
}

// The process's next line, waiting on it alone; none when it ended first.
std::optional<std::string> nextLine(QProcess& process) {
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(int(std::chrono::milliseconds(kLong).count()))) return std::nullopt;
    }
    return process.readLine().trimmed().toStdString();
}

struct TimedLine {
    std::string text;
    double seconds;
};

// Each process's first line, timed from `since` as it comes, whichever
// process it comes from; none for a process that ended or stayed silent.
std::vector<std::optional<TimedLine>> linesAsTheyCome(const std::vector<std::unique_ptr<QProcess>>& processes,
                                                      Clock::time_point since) {
    std::vector<std::optional<TimedLine>> lines(processes.size());
    // Settled: its line came, or it ended first.
    std::vector<bool> settled(processes.size(), false);
    std::size_t awaited = processes.size();
    QEventLoop loop;
    const auto settle = [&](std::size_t at, bool ended) {
        QProcess& process = *processes[at];
        if (settled[at]) return;
        if (process.canReadLine()) {
            lines[at] = TimedLine{process.readLine().trimmed().toStdString(), secondsSince(since)};
        } else if (!ended) {
            return;
        }
        settled[at] = true;
        if (--awaited == 0) loop.quit();
    };
    std::vector<QMetaObject::Connection> heard;
    for (std::size_t at = 0; at < processes.size(); ++at) {
        QProcess* process = processes[at].get();
        heard.push_back(QObject::connect(process, &QProcess::readyRead, &loop, [&settle, at] { settle(at, false); }));
        heard.push_back(QObject::connect(process, &QProcess::finished, &loop, [&settle, at] { settle(at, true); }));
        settle(at, false);
    }
    QTimer::singleShot(kLong, &loop, &QEventLoop::quit);
    if (awaited > 0) loop.exec();
    for (const QMetaObject::Connection& connection : heard) QObject::disconnect(connection);
    return lines;
}

void ends(QProcess& process) {
    process.closeWriteChannel();
    if (!process.waitForFinished(60'000)) process.kill();
    process.waitForFinished();
}

void FirstViewAcrossProcesses(benchmark::State& state) {
    const int products = int(state.range(0));
    const auto tills = std::size_t(state.range(1));
    double first = 0;
    double slowest = 0;
    double made = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<QProcess>> shop;
        for (std::size_t at = 0; at < tills; ++at) {
            const int core = 4 + 2 * int(at);
            shop.push_back(started({core, core + 1}, {QStringLiteral("--till")}));
        }
        const std::unique_ptr<QProcess> main =
            started({std::begin(kMainCores), std::end(kMainCores)}, {QStringLiteral("--main"), QString::number(products)});
        const std::optional<std::string> serving = nextLine(*main);
        const Clock::time_point opened = Clock::now();
        if (!serving || !serving->starts_with("serving ")) {
            state.SkipWithError("the Main did not serve");
            return;
        }
        std::stringstream told(serving->substr(8));
        std::string origin;
        told >> origin;
        for (const std::unique_ptr<QProcess>& till : shop) {
            std::string pairing;
            told >> pairing;
            till->write(QByteArray::fromStdString(origin + " " + pairing + "\n"));
        }
        first = 0;
        slowest = 0;
        for (const std::optional<TimedLine>& line : linesAsTheyCome(shop, opened)) {
            if (!line || !line->text.starts_with("painted ")) {
                state.SkipWithError(("a till's first view did not come: " + (line ? line->text : "ended")).c_str());
                return;
            }
            first = first == 0 ? line->seconds : std::min(first, line->seconds);
            slowest = std::max(slowest, line->seconds);
        }
        const std::optional<std::string> making = nextLine(*main);
        made = making && making->starts_with("made ") ? std::stod(making->substr(5)) : 0;
        for (const std::unique_ptr<QProcess>& till : shop) ends(*till);
        ends(*main);
        state.SetIterationTime(slowest);
    }
    state.counters["first_view_s"] = first;
    state.counters["slowest_view_s"] = slowest;
    state.counters["choices_made_s"] = made;
    state.SetLabel(products >= 50'000 ? "goal: at most 3 s" : "goal: at most 1 s");
}

BENCHMARK(FirstViewAcrossProcesses)
    ->Args({20'000, 1})
    ->Args({20'000, 3})
    ->Args({50'000, 1})
    ->Args({50'000, 3})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// One of the shop's processes, in an offscreen application with the app's fonts.
int shopProcess(int argc, char** argv, const std::function<int()>& run) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    registerEmbeddedFonts();
    return run();
}

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--main" && argc > 2) return shopProcess(argc, argv, [argv] { return mainProcess(std::stoi(argv[2])); });
    if (mode == "--till") return shopProcess(argc, argv, tillProcess);
    return bench::runScreenBenchmarks(argc, argv);
}
