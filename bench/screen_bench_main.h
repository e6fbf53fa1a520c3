#pragma once

#include <QApplication>
#include <QByteArray>
#include <QPixmap>
#include <QScrollArea>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "bench_main.h"
#include "ui/design/embedded_fonts.h"

namespace tovera::bench {

// Runs screen benchmarks in an offscreen application with the app's fonts.
// `beforeQuit` lets go of what the benchmarks kept while the application still stands.
inline int runScreenBenchmarks(int argc, char** argv, const std::function<void()>& beforeQuit = {}) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    registerEmbeddedFonts();
    const int result = runBenchmarks(argc, argv);
    if (beforeQuit) beforeQuit();
    return result;
}

// Each iteration makes the view of `make` afresh at `width`, lays it out at
// its height for that width inside a shown window and paints it.
inline void drawEachTime(benchmark::State& state, int width, const std::function<QWidget*()>& make) {
    QWidget holder;
    holder.resize(width, 900);
    holder.show();
    QApplication::processEvents();
    for (auto _ : state) {
        std::unique_ptr<QWidget> view(make());
        view->setParent(&holder);
        view->resize(width, view->heightForWidth(width) > 0 ? view->heightForWidth(width) : view->sizeHint().height());
        view->show();
        QApplication::processEvents();
        QPixmap drawn = view->grab();
        benchmark::DoNotOptimize(drawn);
    }
}

// Each iteration makes the view of `make` afresh inside a page that scrolls, as
// a screen holds it, at `width` by `height`, and paints the page in sight;
// `untimed` runs before each, off the clock.
inline void drawFirstPageEachTime(benchmark::State& state, int width, int height, const std::function<QWidget*()>& make,
                                  const std::function<void()>& untimed = {}) {
    QScrollArea page;
    page.setWidgetResizable(true);
    page.resize(width, height);
    page.show();
    QApplication::processEvents();
    for (auto _ : state) {
        if (untimed) {
            state.PauseTiming();
            untimed();
            state.ResumeTiming();
        }
        page.setWidget(make());
        QApplication::processEvents();
        QPixmap drawn = page.grab();
        benchmark::DoNotOptimize(drawn);
    }
}

}  // namespace tovera::bench
