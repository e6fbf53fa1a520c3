// A 5,000-row starting-stock CSV read from its bytes (strict UTF-8 and the
// row reader) and listed by the starting stock panel, as a table (1,280 px)
// and as cards (560 px); the goal is under 1 s for the whole step.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <stdexcept>

#include "screen_bench_main.h"
#include "features/main/main_acquisition_repository.h"
#include "features/main/main_acquisition_store.h"
#include "features/main/main_auth_controller.h"
#include "features/main/main_credential_store.h"
#include "features/main/starting_stock_panel.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_database_cipher.h"
#include "support/memory_secure_store.h"
#include "ui/design/tv_button.h"

namespace {

using namespace tovera;

// Builds a CSV in memory and times the panel from the click on its upload button until the
// controller holds the rows and pending events have run. The panel gets the file from a callback
// that answers with the bytes at once, so no dialog or disk is involved. The controller keeps the
// rows between iterations, so each one empties it off the clock first.
QByteArray csvOf(int rows) {
    QByteArray text("product_name,local_name,batch_number,quantity,unit_cost,box_selling_price,expiry\n");
    for (int n = 0; n < rows; ++n) {
        const QByteArray number = QByteArray::number(n);
        // For n = 12 the row has quantity 13, batch B12 and expiry 2027-04. The month is always
        // one digit, 1 to 9, which the fixed zero before it needs.
        text += "Product " + number + ",منتج " + number + ",B" + number + "," + QByteArray::number(n % 40 + 1) +
                ",12.5,18.75,2027-0" + QByteArray::number(n % 9 + 1) + "\n";
    }
    return text;
}

// A Main controller without a runtime: the rows live in it, and the panel lists them.
struct Desk {
    // Comes first because the stores below take it, and the controller takes what is built from
    // them.
    test::MemorySecureStore secure;
    SecureMainAcquisitionStore acquisitionStore{secure, "bench-acquisition"};
    MainAcquisitionRepository acquisitions{acquisitionStore};
    SecureMainCredentialStore credentials{secure, MainSignInKeys::unscoped()};
    MainAuthController controller{acquisitions, nullptr,
                                  [](MainLoginResponse) -> QCoro::Task<std::unique_ptr<MainRuntime>> {
                                      throw std::logic_error("the benchmark opens no Main");
                                      // Never reached, but its co_return makes the lambda a
                                      // coroutine, so the exception is held in the task and not
                                      // thrown at the call.
                                      co_return std::unique_ptr<MainRuntime>();
                                  },
                                  credentials, MainDatabaseKeys(secure)};
};

void readAndList(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    // Declared before the panel, whose callback refers to it.
    const QByteArray file = csvOf(5'000);
    Desk desk;
    StartingStockPanel panel(desk.controller, [&file]() -> QCoro::Task<std::optional<PickedFile>> {
        co_return PickedFile{file, QStringLiteral("shelves.csv")};
    });
    panel.setPlace(true, width);
    panel.resize(width, 900);
    panel.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        desk.controller.setStartingStockRows({});
        // One pixel wider and back, 1281 then 1280 in the wide run, so each call differs from the
        // place set last and the panel ends at the width under test.
        panel.setPlace(true, width + 1);
        panel.setPlace(true, width);
        QApplication::processEvents();
        // Looked up afresh in each iteration, after the events have run, so that no pointer to a
        // button from before a relayout is used.
        auto* upload = panel.findChild<TvButton*>(QStringLiteral("starting-stock-csv-upload"));
        state.ResumeTiming();
        upload->click();
        // Runs what the click left queued, so that it counts in the measured time.
        QApplication::processEvents();
        if (desk.controller.startingStockRows().size() != 5'000) state.SkipWithError("the rows were not listed");
    }
    state.counters["rows"] = 5'000;
}
// The arguments are panel widths in pixels.
BENCHMARK(readAndList)->Arg(1280)->Arg(560)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovera::bench::runScreenBenchmarks(argc, argv); }
