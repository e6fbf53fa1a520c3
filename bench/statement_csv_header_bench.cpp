// Reading the column names of a 10 MB bank statement CSV: the goal is under
// 50 ms, since only the lines up to the header row are read.
#include <QByteArray>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "features/accounting/banks/statement_headers.h"

namespace {

// A statement as a bank gives it out: two lines about the account, the header, then rows up to 10 MB.
QByteArray statementFile() {
    QByteArray bytes = "Bank of Cairo;Account 1002003004\r\n\r\nPeriod;01/03/2026 - 31/03/2026\r\n"
                       "Date;Value date;\"Narrative; details\";Reference;Debit;Credit;Balance\r\n";
    const QByteArray row = "02/03/2026;02/03/2026;\"Card settlement, terminal 7\";T-000123;;1250.50;98231.75\r\n";
    while (bytes.size() < 10 * 1024 * 1024) bytes += row;
    return bytes;
}

void readHeader(benchmark::State& state) {
    const QByteArray bytes = statementFile();
    for (auto _ : state) benchmark::DoNotOptimize(tovera::banks::csvHeaders(bytes, 3));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

BENCHMARK(readHeader)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovera::bench::runBenchmarks(argc, argv); }
