#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "main_runtime/counter/counter_product_rows.h"
#include "protocol/counter/counter_view.h"

namespace tovera {

// The view's choices grouped into product rows once, with the lower-cased
// names and places a typed search is matched against, so that a keystroke
// only filters. A view whose choices differ only here and there, as after a
// sale, makes again only the rows of the blocks it does not share with the
// indexed choices; the rest are taken over as they stand.
class CounterCatalogueIndex {
public:
    CounterCatalogueIndex() = default;
    explicit CounterCatalogueIndex(const CounterChoices& choices);

    // Made again, by the changes where it can, only when another view brings other choices.
    void use(const std::shared_ptr<const CounterView>& view);

    // The rows the search keeps, in catalogue order, at most `most`: lower-cased
    // names and places contain the lower-cased text, codes contain it as typed.
    std::vector<CounterProductRow> matching(const QString& search, std::size_t most) const;
    std::size_t total() const noexcept { return rows_.size(); }
    // Whether a choice offers alternatives, and whether some choice of the view
    // does, so the tables widen their action column.
    const std::function<bool(const CounterChoice&)>& offers() const noexcept { return offers_; }
    bool widened() const noexcept { return widened_; }
    // Raised each time the index is made again.
    int generation() const noexcept { return generation_; }
    // The rows that making made, those an update took over as they stood aside.
    std::size_t rowsMade() const noexcept { return rowsMade_; }

private:
    // One row's texts a search runs over.
    struct RowTexts {
        std::vector<QString> lowered;  // the names and places of its choices
        QString words;                 // each ended by kEnd
        std::string codes;             // each ended by kEnd
        // Its product has choices, none of them saleable, and one out of stock offers alternatives.
        bool soldOut = false;
        bool offering = false;
    };
    static RowTexts textsOf(const CounterProductRow& row);

    void reserve(std::size_t rows, qsizetype words, std::size_t codes);
    void add(CounterProductRow row, RowTexts texts);
    // Rows [first, last) of `was` appended as they stand, their texts with them.
    void takeRows(CounterCatalogueIndex& was, std::size_t first, std::size_t last);
    // How an update left the rows; remake where the changes cannot tell
    // them, as when a product's choices do not stand together.
    enum class Made { same, updated, remake };
    // The rows of `choices`, made of the indexed ones by the changes between them.
    Made update(const CounterChoices& choices);
    void offerFor(bool alternativesEnabled);

    bool matches(std::size_t row, const QString& lowered, const std::string& typed) const;
    // The first row from `row` on whose words or codes hold the text; rows_.size() when none does.
    std::size_t nextWordMatch(std::size_t row, const QString& lowered) const;
    std::size_t nextCodeMatch(std::size_t row, const std::string& typed) const;

    std::shared_ptr<const CounterView> view_;
    CounterChoices choices_;
    // Shared, so that rows kept by an update move as pointers.
    std::vector<std::shared_ptr<const CounterProductRow>> rows_;
    std::vector<std::vector<QString>> lowered_;  // per row: the names and places of its choices
    // Every row's words, and apart its codes, one after another, each ended by kEnd, so that a search
    // runs over each text once; row i's part starts at wordsAt_[i] and codesAt_[i].
    QString words_;
    std::string codes_;
    std::vector<qsizetype> wordsAt_;
    std::vector<std::size_t> codesAt_;
    // Where each row's choices end in the list, while every product's choices stand together there.
    std::vector<std::size_t> ends_;
    bool together_ = false;
    std::unordered_set<std::string> keys_;  // of the rows
    std::vector<bool> offering_;
    std::shared_ptr<const std::unordered_set<std::string>> soldOut_ =
        std::make_shared<const std::unordered_set<std::string>>();
    std::function<bool(const CounterChoice&)> offers_ = [](const CounterChoice&) { return false; };
    bool widened_ = false;
    int generation_ = 0;
    std::size_t rowsMade_ = 0;
};

}  // namespace tovera
