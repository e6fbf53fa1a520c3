#pragma once

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

#include "main_runtime/counter/counter_product_rows.h"
#include "protocol/counter/counter_view.h"

namespace tovera {

// The view's choices grouped into product rows once, with the lower-cased
// names and places a typed search is matched against, so that a keystroke
// only filters.
class CounterCatalogueIndex {
public:
    CounterCatalogueIndex() = default;
    explicit CounterCatalogueIndex(const std::vector<CounterChoice>& choices);

    // Made again only when the view is another one.
    void use(const std::shared_ptr<const CounterView>& view);

    // The rows the search keeps, in catalogue order, at most `most`: lower-cased
    // names and places contain the lower-cased text, codes contain it as typed.
    std::vector<CounterProductRow> matching(const QString& search, std::size_t most) const;
    std::size_t total() const noexcept { return rows_.size(); }

private:
    bool matches(std::size_t row, const QString& lowered, const std::string& typed) const;

    std::shared_ptr<const CounterView> view_;
    std::vector<CounterProductRow> rows_;
    std::vector<std::vector<QString>> lowered_;  // per row: the names and places of its choices
};

}  // namespace tovera
