#include "features/counter/counter_catalogue_index.h"

#include <algorithm>
#include <tuple>

#include "features/counter/counter_screen_state.h"

namespace tovera {
namespace {

bool sameChoice(const CounterChoice& a, const CounterChoice& b) {
    const auto fields = [](const CounterChoice& c) {
        return std::tie(c.stockId, c.unitId, c.name, c.unit, c.price, c.available, c.codes, c.blocked, c.batch,
                        c.firstExpiry, c.factor, c.storagePlace, c.productId, c.unitName, c.localProductId, c.nameAr,
                        c.lotPercent);
    };
    return fields(a) == fields(b);
}

}  // namespace

CounterCatalogueIndex::CounterCatalogueIndex(const std::vector<CounterChoice>& choices) : rows_(productRows(choices)) {
    lowered_.reserve(rows_.size());
    for (const auto& row : rows_) {
        std::vector<QString> words;
        for (const auto& choice : row.choices()) {
            words.push_back(QString::fromStdString(choice.name).toLower());
            if (choice.nameAr) words.push_back(QString::fromStdString(*choice.nameAr).toLower());
            if (choice.storagePlace) words.push_back(QString::fromStdString(*choice.storagePlace).toLower());
        }
        lowered_.push_back(std::move(words));
    }
}

void CounterCatalogueIndex::use(const std::shared_ptr<const CounterView>& view) {
    if (view == view_) return;
    // An order's edit reads the view again with the same choices: the rows stay.
    if (view && view_ && view->alternativesEnabled == view_->alternativesEnabled &&
        (view->choices.sameAs(view_->choices) ||
         std::equal(view->choices.begin(), view->choices.end(), view_->choices.begin(), view_->choices.end(), sameChoice))) {
        view_ = view;
        return;
    }
    const int generation = generation_ + 1;
    *this = view ? CounterCatalogueIndex(view->choices) : CounterCatalogueIndex();
    view_ = view;
    generation_ = generation;
    if (!view) return;
    offers_ = offersAlternatives(*view);
    widened_ = std::any_of(view->choices.begin(), view->choices.end(), offers_);
}

bool CounterCatalogueIndex::matches(std::size_t row, const QString& lowered, const std::string& typed) const {
    for (const QString& words : lowered_[row])
        if (words.contains(lowered)) return true;
    for (const auto& choice : rows_[row].choices())
        for (const auto& code : choice.codes)
            if (code.find(typed) != std::string::npos) return true;
    return false;
}

std::vector<CounterProductRow> CounterCatalogueIndex::matching(const QString& search, std::size_t most) const {
    std::vector<CounterProductRow> kept;
    const QString lowered = search.toLower();
    const std::string typed = search.toStdString();
    for (std::size_t row = 0; row < rows_.size() && kept.size() < most; ++row)
        if (search.isEmpty() || matches(row, lowered, typed)) kept.push_back(rows_[row]);
    return kept;
}

}  // namespace tovera
