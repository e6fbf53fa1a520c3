// From starting the built tovera_local_cloud to its owner signed in on the
// accounting home, as a new user trying the program waits for it; goal under 5 s.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

#include "bench_main.h"

namespace {

void startToAccountingHome(benchmark::State& state) {
    for (auto _ : state) {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer elapsed;
        elapsed.start();
        program.start(QStringLiteral(TOVERA_LOCAL_CLOUD_PROGRAM), {QStringLiteral("--check")});
        bool reached = false;
        while (!reached && (program.canReadLine() || program.waitForReadyRead(60000))) {
            while (!reached && program.canReadLine()) {
                reached = program.readLine().startsWith("Signed in as the owner on the accounting home");
            }
        }
        state.SetIterationTime(double(elapsed.nsecsElapsed()) / 1e9);
        program.kill();
        program.waitForFinished();
        if (!reached) {
            state.SkipWithError("the owner did not reach the accounting home");
            return;
        }
    }
}
BENCHMARK(startToAccountingHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return tovera::bench::runBenchmarks(argc, argv);
}
