#include "features/counter/counter_catalogue_index.h"

#include <algorithm>
#include <tuple>

#include "features/counter/counter_screen_state.h"

namespace tovera {
namespace {

// Ends each word and code in the joined texts. No typed search holds it, so a match never spans two;
// one that does is checked word by word.
constexpr char16_t kEnd = u'\0';

bool sameChoice(const CounterChoice& a, const CounterChoice& b) {
    const auto fields = [](const CounterChoice& c) {
        return std::tie(c.stockId, c.unitId, c.name, c.unit, c.price, c.available, c.codes, c.blocked, c.batch,
                        c.firstExpiry, c.factor, c.storagePlace, c.productId, c.unitName, c.localProductId, c.nameAr,
                        c.lotPercent);
    };
    return fields(a) == fields(b);
}

}  // namespace

CounterCatalogueIndex::CounterCatalogueIndex(const CounterChoices& choices)
    : rows_(productRows({choices.begin(), choices.end()})) {
    lowered_.reserve(rows_.size());
    wordsAt_.reserve(rows_.size());
    codesAt_.reserve(rows_.size());
    for (const auto& row : rows_) {
        std::vector<QString> words;
        for (const auto& choice : row.choices()) {
            words.push_back(QString::fromStdString(choice.name).toLower());
            if (choice.nameAr) words.push_back(QString::fromStdString(*choice.nameAr).toLower());
            if (choice.storagePlace) words.push_back(QString::fromStdString(*choice.storagePlace).toLower());
        }
        wordsAt_.push_back(words_.size());
        for (const QString& word : words) (words_ += word) += QChar(kEnd);
        codesAt_.push_back(codes_.size());
        for (const auto& choice : row.choices())
            for (const auto& code : choice.codes) (codes_ += code) += static_cast<char>(kEnd);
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

std::size_t CounterCatalogueIndex::nextWordMatch(std::size_t row, const QString& lowered) const {
    if (row >= rows_.size()) return rows_.size();
    const qsizetype at = words_.indexOf(lowered, wordsAt_[row]);
    if (at < 0) return rows_.size();
    return static_cast<std::size_t>(std::upper_bound(wordsAt_.begin(), wordsAt_.end(), at) - wordsAt_.begin()) - 1;
}

std::size_t CounterCatalogueIndex::nextCodeMatch(std::size_t row, const std::string& typed) const {
    if (row >= rows_.size()) return rows_.size();
    const std::size_t at = codes_.find(typed, codesAt_[row]);
    if (at == std::string::npos) return rows_.size();
    return static_cast<std::size_t>(std::upper_bound(codesAt_.begin(), codesAt_.end(), at) - codesAt_.begin()) - 1;
}

std::vector<CounterProductRow> CounterCatalogueIndex::matching(const QString& search, std::size_t most) const {
    std::vector<CounterProductRow> kept;
    if (search.isEmpty()) {
        kept.assign(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(std::min(most, rows_.size())));
        return kept;
    }
    const QString lowered = search.toLower();
    const std::string typed = search.toStdString();
    const bool mayStraddle = search.contains(QChar(kEnd));
    // The next row each text is found in, taken in catalogue order.
    std::size_t word = nextWordMatch(0, lowered);
    std::size_t code = nextCodeMatch(0, typed);
    while (kept.size() < most) {
        const std::size_t row = std::min(word, code);
        if (row >= rows_.size()) break;
        if (!mayStraddle || matches(row, lowered, typed)) kept.push_back(rows_[row]);
        if (word == row) word = nextWordMatch(row + 1, lowered);
        if (code == row) code = nextCodeMatch(row + 1, typed);
    }
    return kept;
}

}  // namespace tovera
