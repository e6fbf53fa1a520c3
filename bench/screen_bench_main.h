#pragma once

#include <QApplication>
#include <QByteArray>

#include <functional>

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

}  // namespace tovera::bench
