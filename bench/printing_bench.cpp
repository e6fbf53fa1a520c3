// Laying out, painting and rasterising a 40-line receipt for an 80 mm printer.
#include <QApplication>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include "screen_bench_main.h"
#include "features/printing/escpos_raster.h"
#include "features/printing/off_screen_render.h"
#include "features/printing/receipt_samples.h"

namespace {

// The argument goes to renderReceipt as its bool, 0 as false and 1 as true. The render sits inside
// the loop, so each pass times layout, painting and raster together; QCoro::waitFor blocks until
// the render coroutine has finished.
void renderAndRasterise(benchmark::State& state) {
    const tovera::ReceiptDocument document = tovera::test::sampleReceipt(40);
    for (auto _ : state) {
        const tovera::ReceiptPicture picture = QCoro::waitFor(tovera::renderReceipt(document, state.range(0) != 0, 576));
        benchmark::DoNotOptimize(tovera::escposRaster(picture.gray, picture.width, picture.height));
    }
}

void rasterise(benchmark::State& state) {
    // Rendered once, ahead of the loop, so the passes below time escposRaster alone over the same
    // pixels.
    const tovera::ReceiptPicture picture = QCoro::waitFor(tovera::renderReceipt(tovera::test::sampleReceipt(40), false, 576));
    for (auto _ : state) benchmark::DoNotOptimize(tovera::escposRaster(picture.gray, picture.width, picture.height));
    // The picture's height lets a time be read per row.
    state.counters["rows"] = picture.height;
}

BENCHMARK(renderAndRasterise)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(rasterise)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovera::bench::runScreenBenchmarks(argc, argv); }
