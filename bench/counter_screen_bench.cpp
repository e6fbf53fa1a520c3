// One keystroke in a six-row payment step, and the interaction banner with 45
// warnings that carry further findings; each aims at one frame (16 ms).
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "features/counter/interaction_banner.h"
#include "features/counter/payment_step.h"
#include "ui/design/embedded_fonts.h"
#include "ui/design/tv_button.h"

namespace {

using namespace tovera;

PaymentMethodRef method(int n, bool givesChange) {
    return *PaymentMethodRef::tryParse(Json{{"id", "m" + std::to_string(n)},
                                            {"name", n == 0 ? std::string("Cash") : "Card " + std::to_string(n)},
                                            {"kind", "IMMEDIATE_DISBURSEMENT"},
                                            {"gives_change", givesChange}});
}

void press(QWidget* field, Qt::Key key, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &up);
}

// Each keystroke re-splits the six rows, refreshes their notes and repaints the step.
void paymentKeystroke(benchmark::State& state) {
    PaymentStepConfig config;
    for (int n = 0; n < 6; ++n) config.methods.push_back(method(n, n == 0));
    config.due = "1234.5600";
    config.currency = QStringLiteral("EGP");
    PaymentStep step(config);
    step.resize(560, 2400);
    step.show();
    for (int n = 1; n < 6; ++n) step.findChild<TvButton*>(QStringLiteral("payment-add"))->click();
    QApplication::processEvents();
    auto* amount = step.findChild<QLineEdit*>(QStringLiteral("payment-amount-0"));
    amount->setFocus();
    amount->end(false);
    bool typed = false;
    for (auto _ : state) {
        if (typed) press(amount, Qt::Key_Backspace, {});
        else press(amount, Qt::Key_5, QStringLiteral("5"));
        typed = !typed;
        step.repaint();
    }
    state.counters["rows"] = 6;
}

InteractionWarning warning(int n) {
    const auto finding = [](const char* severity, const char* kind, const std::string& effect) {
        return WarningText(severity, kind, std::nullopt, effect, std::string("تأثير ") + effect,
                           std::string("Space the doses of acetaminophen"), std::nullopt);
    };
    const char* severities[] = {"AVOID", "CAUTION", "WATCH", "OTHER"};
    return InteractionWarning(finding(severities[n % 4], "PD", "Raises the bleeding risk " + std::to_string(n)),
                              {"p" + std::to_string(n), "q" + std::to_string(n)},
                              {WarningName("Aspirin " + std::to_string(n), std::nullopt), WarningName("Warfarin", std::string("وارفارين"))},
                              {WarningName("Acetylsalicylic acid", std::nullopt)},
                              {finding("WATCH", "PK", "Levels rise"), finding("CAUTION", "SAME_INGREDIENT", "Same ingredient"),
                               finding("AVOID", "PD", "Kidney strain")});
}

// 45 warnings reach the banner: rank, word, lay out and paint. Arg 0: a new
// list each time (nothing shown before); arg 1: the same list again, as after
// a scan that changed no warning.
void bannerOf45(benchmark::State& state) {
    std::vector<InteractionWarning> warnings;
    for (int n = 0; n < 45; ++n) warnings.push_back(warning(n));
    InteractionBanner banner({}, false, false);
    banner.resize(900, 400);
    banner.show();
    const bool same = state.range(0) != 0;
    if (same) banner.setWarnings(warnings, false);
    for (auto _ : state) {
        if (!same) banner.setWarnings({}, false);
        banner.setWarnings(warnings, false);
        banner.resize(900, banner.heightForWidth(900) > 0 ? banner.heightForWidth(900) : banner.sizeHint().height());
        QApplication::processEvents();
        banner.repaint();
    }
    state.counters["warnings"] = 45;
}

// The same, as a window shows it: the banner in a scrolling page of a
// 900 x 1000 window, of which one frame paints what is in view.
void bannerOf45InAWindow(benchmark::State& state) {
    std::vector<InteractionWarning> warnings;
    for (int n = 0; n < 45; ++n) warnings.push_back(warning(n));
    QScrollArea page;
    page.setWidgetResizable(true);
    auto* banner = new InteractionBanner({}, false, false);
    page.setWidget(banner);
    page.resize(900, 1000);
    page.show();
    const bool same = state.range(0) != 0;
    if (same) banner->setWarnings(warnings, false);
    QApplication::processEvents();
    for (auto _ : state) {
        if (!same) banner->setWarnings({}, false);
        banner->setWarnings(warnings, false);
        QApplication::processEvents();
        page.repaint();
    }
    state.counters["warnings"] = 45;
}

BENCHMARK(paymentKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(bannerOf45)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(bannerOf45InAWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    tovera::registerEmbeddedFonts();
    return bench::runBenchmarks(argc, argv);
}
