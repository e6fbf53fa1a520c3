// The assign-products list of a tax over 20,000 products filtered by typing,
// aiming under 50 ms a keystroke: each keystroke's search text narrows the
// catalogue as the service does (at most 200 products a page), and the page
// as the service sends it is decoded, made into the list's rows, laid out and
// painted, wide and narrow.
#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "screen_bench_main.h"
#include "features/accounting/settings/assign_products_screen.h"
#include "protocol/accounting/settings.h"

namespace {

using namespace tovera;

struct CatalogueProduct {
    std::string key;
    std::string name;
    std::string category;
    int tax;
};

std::vector<CatalogueProduct> catalogue() {
    const std::vector<std::string> words{"Amoxicillin", "Panadol", "Sun cream", "Vitamin C", "Face wash", "Bandage"};
    const std::vector<std::string> categories{"MEDICINE", "SKINCARE", "VITAMIN", "MEDICAL_SUPPLY"};
    std::vector<CatalogueProduct> products;
    for (int at = 0; at < 20000; ++at) {
        products.push_back({"p-" + std::to_string(at), words[at % words.size()] + " " + std::to_string(at),
                            categories[at % categories.size()], at % 3});
    }
    return products;
}

// The page the service answers for the search text.
Json pageFor(const std::vector<CatalogueProduct>& products, const std::string& search) {
    Json items = Json::array();
    std::int64_t total = 0;
    for (const CatalogueProduct& product : products) {
        if (product.name.find(search) == std::string::npos) continue;
        ++total;
        if (items.size() == 200) continue;
        items.push_back({{"productKey", product.key},
                         {"name", product.name},
                         {"category", product.category},
                         {"currentTax", product.tax == 0 ? Json(nullptr) : Json::object({{"name", "Table tax"}})},
                         {"usesThisTax", product.tax == 2}});
    }
    return {{"items", std::move(items)}, {"total", total}};
}

void typeToFilterProducts(benchmark::State& state) {
    const std::vector<CatalogueProduct> products = catalogue();
    const std::string typed = "Amoxicillin 12";
    settings::ChosenKeys chosen;
    for (int at = 0; at < 20000; at += 7) chosen.add("p-" + std::to_string(at));
    const int width = static_cast<int>(state.range(0));
    QWidget holder;
    holder.resize(width, 900);
    holder.show();
    QApplication::processEvents();
    std::size_t keystroke = 0;
    for (auto _ : state) {
        const std::string search = typed.substr(0, keystroke % typed.size() + 1);
        ++keystroke;
        const TaxProductsPage page = TaxProductsPage::fromJson(pageFor(products, search));
        std::unique_ptr<QWidget> rows(settings::productRows(page.items, chosen, QStringLiteral("VAT 14%"), [](const std::string&) {}));
        rows->setParent(&holder);
        rows->resize(width, rows->sizeHint().height());
        rows->show();
        QApplication::processEvents();
        QPixmap drawn = rows->grab(QRect(0, 0, width, 900));
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(typeToFilterProducts)->Arg(1280)->Arg(420)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovera::bench::runScreenBenchmarks(argc, argv); }
