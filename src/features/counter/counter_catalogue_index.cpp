#include "features/counter/counter_catalogue_index.h"

#include <algorithm>
#include <tuple>

#include "features/counter/counter_screen_state.h"

namespace tovera {
namespace {

std::string stockAndUnit(const std::string& stockId, const std::string& unitId) { return stockId + '\x1f' + unitId; }

bool sameChoice(const CounterChoice& left, const CounterChoice& right) {
    // Binding every member: a member added to the choice stops the build here until it is compared too.
    const auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17] = left;
    const auto& [b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15, b16, b17] = right;
    return std::tie(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17) ==
           std::tie(b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15, b16, b17);
}

bool sameChoices(const CounterView& left, const CounterView& right) {
    return left.alternativesEnabled == right.alternativesEnabled &&
           std::equal(left.choices.begin(), left.choices.end(), right.choices.begin(), right.choices.end(), sameChoice);
}

}  // namespace

const CounterChoice* choiceOf(const CounterView& view, const CounterOrderLine& line) {
    const auto found = std::find_if(view.choices.begin(), view.choices.end(), [&](const CounterChoice& choice) {
        return line.branchBatchStockId() == choice.stockId && line.packagingUnitId() == choice.unitId;
    });
    return found == view.choices.end() ? nullptr : &*found;
}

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
    // A view with the same choices keeps the rows made for the last one: an edit of the order changes none.
    if (view && view_ && sameChoices(*view, *view_)) {
        view_ = view;
        return;
    }
    const int generation = generation_ + 1;
    *this = view ? CounterCatalogueIndex(view->choices) : CounterCatalogueIndex();
    view_ = view;
    generation_ = generation;
    if (!view) return;
    byStockAndUnit_.reserve(view->choices.size());
    for (std::size_t at = 0; at < view->choices.size(); ++at)
        byStockAndUnit_.try_emplace(stockAndUnit(view->choices[at].stockId, view->choices[at].unitId), at);
    offers_ = offersAlternatives(*view);
    widened_ = std::any_of(view->choices.begin(), view->choices.end(), offers_);
}

const CounterChoice* CounterCatalogueIndex::find(const std::string& stockId, const std::string& unitId) const {
    const auto found = byStockAndUnit_.find(stockAndUnit(stockId, unitId));
    return found == byStockAndUnit_.end() ? nullptr : &view_->choices[found->second];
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
