#include "features/counter/counter_catalogue_index.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "transport/lan_view_choices.h"


namespace tovera {
namespace {

// Ends each word and code in the joined texts. No typed search holds it, so a match never spans two;
// one that does is checked word by word.
constexpr char16_t kEnd = u'\0';

// Choices of the new list taken as one: unchanged rows [row, rowsEnd) of the
// indexed list, or, with `row` kLoose, choices whose rows are made again.
struct Piece {
    static constexpr std::size_t kLoose = static_cast<std::size_t>(-1);
    std::size_t row = kLoose;
    std::size_t rowsEnd = kLoose;
    std::size_t begin = 0;
    std::size_t end = 0;
};

void addLoose(std::vector<Piece>& pieces, std::size_t begin, std::size_t end) {
    if (begin == end) return;
    if (!pieces.empty() && pieces.back().row == Piece::kLoose && pieces.back().end == begin) {
        pieces.back().end = end;
        return;
    }
    pieces.push_back({Piece::kLoose, Piece::kLoose, begin, end});
}

// Held choices from `from` on, `count` of them, that stand at `at` in the new list.
struct KeptRun {
    std::size_t from = 0;
    std::size_t at = 0;
    std::size_t count = 0;
};

void addKept(std::vector<KeptRun>& runs, KeptRun run) {
    if (!runs.empty() && runs.back().from + runs.back().count == run.from && runs.back().at + runs.back().count == run.at) {
        runs.back().count += run.count;
        return;
    }
    runs.push_back(run);
}

CounterChoices partOf(const CounterChoices& choices, std::size_t from, std::size_t count) {
    std::vector<CounterChoices::Block> blocks;
    choices.appendTo(blocks, from, count);
    return CounterChoices(std::move(blocks));
}

// The runs of blocks the new list shares with the held one, in the order of both: a list made
// again after a sale shares every block whose choices stand unchanged.
std::vector<KeptRun> sharedRuns(const CounterChoices& held, const CounterChoices& now) {
    const std::vector<CounterChoices::Block>& was = held.blocks();
    const std::vector<CounterChoices::Block>& is = now.blocks();
    const auto heldAt = [&was](std::size_t block, const CounterChoices::Block& each) {
        return block < was.size() && was[block] == each;
    };
    std::vector<KeptRun> runs;
    // Where each held block stands, listed only when the lists stop running side by side
    // past one block replaced, added or gone. Sorted pairs in one vector, not a node a block:
    // a Main's list holds a block per product, and that many nodes cost more than the whole comparison.
    std::vector<std::pair<const std::vector<CounterChoice>*, std::size_t>> heldBlocks;
    // The first place of the block in the held list, or none.
    const auto heldPlace = [&](const CounterChoices::Block& block) -> std::optional<std::size_t> {
        if (heldBlocks.empty()) {
            heldBlocks.reserve(was.size());
            for (std::size_t at = 0; at < was.size(); ++at) heldBlocks.emplace_back(was[at].get(), at);
            std::sort(heldBlocks.begin(), heldBlocks.end());
        }
        const auto found = std::lower_bound(heldBlocks.begin(), heldBlocks.end(), std::pair(block.get(), std::size_t(0)));
        if (found == heldBlocks.end() || found->first != block.get()) return std::nullopt;
        return found->second;
    };
    std::size_t next = 0;
    for (std::size_t block = 0; block < is.size(); ++block) {
        const CounterChoices::Block& each = is[block];
        std::size_t found = next;
        if (!heldAt(next, each)) {
            const bool followed = block + 1 < is.size();
            // Replaced, or added before the held one: this block's choices are made again.
            if (followed && (heldAt(next + 1, is[block + 1]) || heldAt(next, is[block + 1]))) {
                if (heldAt(next + 1, is[block + 1])) ++next;
                continue;
            }
            if (heldAt(next + 1, each)) {
                found = next + 1;
            } else {
                const std::optional<std::size_t> place = heldPlace(each);
                // A block held before one already kept stands elsewhere now: its choices are made again.
                if (!place || *place < next) continue;
                found = *place;
            }
        }
        const std::size_t at = now.startOf(block);
        addKept(runs, {held.startOf(found), at, now.startOf(block + 1) - at});
        next = found + 1;
    }
    return runs;
}

// The runs of choices the new list keeps of the held one, in the order of both: its shared
// blocks, and between them the choices equal to held ones in the same stretch.
std::vector<KeptRun> keptRuns(const CounterChoices& held, const CounterChoices& now) {
    namespace changes = lan_view_choices;
    std::vector<KeptRun> runs;
    std::size_t heldAt = 0;
    std::size_t nowAt = 0;
    const auto between = [&](std::size_t heldTo, std::size_t nowTo) {
        if (heldTo == heldAt || nowTo == nowAt) return;
        std::size_t at = nowAt;
        std::size_t free = heldAt;
        const changes::Changes made =
            changes::changesFrom(partOf(held, heldAt, heldTo - heldAt), partOf(now, nowAt, nowTo - nowAt));
        for (const changes::Run& run : made.layout) {
            // Choices found behind ones kept stand elsewhere now: made again.
            if (run.from != changes::Run::kSent && heldAt + static_cast<std::size_t>(run.from) >= free) {
                addKept(runs, {heldAt + static_cast<std::size_t>(run.from), at, run.count});
                free = heldAt + static_cast<std::size_t>(run.from) + run.count;
            }
            at += run.count;
        }
    };
    for (const KeptRun& run : sharedRuns(held, now)) {
        between(run.from, run.at);
        addKept(runs, run);
        heldAt = run.from + run.count;
        nowAt = run.at + run.count;
    }
    between(held.size(), now.size());
    return runs;
}

}  // namespace

CounterCatalogueIndex::RowTexts CounterCatalogueIndex::textsOf(const CounterProductRow& row) {
    RowTexts texts;
    bool listed = false;
    bool saleable = false;
    bool outOfStock = false;
    const std::string& key = counterProductKey(row.choices().front());
    for (const auto& choice : row.choices()) {
        texts.lowered.push_back(QString::fromStdString(choice.name).toLower());
        if (choice.nameAr) texts.lowered.push_back(QString::fromStdString(*choice.nameAr).toLower());
        if (choice.storagePlace) texts.lowered.push_back(QString::fromStdString(*choice.storagePlace).toLower());
        for (const auto& code : choice.codes) (texts.codes += code) += static_cast<char>(kEnd);
        // A product's choices all stand in its row: whether it sells is known here.
        if (choice.productId != key) continue;
        listed = true;
        saleable = saleable || !choice.blocked;
        outOfStock = outOfStock || choice.blocked == "NO_AVAILABLE_STOCK";
    }
    for (const QString& word : texts.lowered) (texts.words += word) += QChar(kEnd);
    texts.soldOut = listed && !saleable;
    texts.offering = texts.soldOut && outOfStock;
    return texts;
}

void CounterCatalogueIndex::add(CounterProductRow row, RowTexts texts) {
    ends_.push_back((ends_.empty() ? 0 : ends_.back()) + row.choices().size());
    wordsAt_.push_back(words_.size());
    words_ += texts.words;
    codesAt_.push_back(codes_.size());
    codes_ += texts.codes;
    lowered_.push_back(std::move(texts.lowered));
    offering_.push_back(texts.offering);
    rows_.push_back(std::make_shared<const CounterProductRow>(std::move(row)));
    ++rowsMade_;
}

void CounterCatalogueIndex::reserve(std::size_t rows, qsizetype words, std::size_t codes) {
    rows_.reserve(rows);
    lowered_.reserve(rows);
    wordsAt_.reserve(rows);
    codesAt_.reserve(rows);
    ends_.reserve(rows);
    offering_.reserve(rows);
    words_.reserve(words);
    codes_.reserve(codes);
}

CounterCatalogueIndex::CounterCatalogueIndex(const CounterChoices& choices) : choices_(choices) {
    std::vector<CounterProductRow> rows = productRows({choices.begin(), choices.end()});
    reserve(rows.size(), 0, 0);
    auto soldOut = std::make_shared<std::unordered_set<std::string>>();
    for (CounterProductRow& row : rows) {
        RowTexts texts = textsOf(row);
        const std::string& key = counterProductKey(row.choices().front());
        keys_.insert(key);
        if (texts.soldOut) soldOut->insert(key);
        add(std::move(row), std::move(texts));
    }
    soldOut_ = std::move(soldOut);
    // Together when the list runs product after product, each once.
    std::size_t runs = 0;
    const std::string* last = nullptr;
    for (const CounterChoice& choice : choices) {
        const std::string& key = counterProductKey(choice);
        if (last == nullptr || key != *last) ++runs;
        last = &key;
    }
    together_ = runs == rows_.size();
}

CounterCatalogueIndex::Made CounterCatalogueIndex::update(const CounterChoices& choices) {
    if (!together_) return Made::remake;
    const std::vector<KeptRun> runs = keptRuns(choices_, choices);
    if (runs.size() == 1 && runs.front().from == 0 && runs.front().count == choices_.size() &&
        runs.front().count == choices.size()) {
        choices_ = choices;
        return Made::same;
    }
    // Nothing kept: the rows are all made again.
    if (runs.empty()) return Made::remake;
    const auto startOf = [this](std::size_t row) { return row == 0 ? std::size_t(0) : ends_[row - 1]; };
    const auto keyOfRow = [this](std::size_t row) -> const std::string& {
        return counterProductKey(rows_[row]->choices().front());
    };
    const auto keyAt = [&choices](std::size_t place) -> const std::string& { return counterProductKey(choices[place]); };
    // The rows wholly inside a run of kept choices stay; the choices around them are loose.
    std::vector<Piece> pieces;
    std::size_t at = 0;
    for (const KeptRun& run : runs) {
        addLoose(pieces, at, run.at);
        at = run.at + run.count;
        auto first = static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), run.from) - ends_.begin());
        if (first < rows_.size() && startOf(first) < run.from) ++first;
        const auto last =
            static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), run.from + run.count) - ends_.begin());
        if (first >= last) {
            addLoose(pieces, run.at, at);
            continue;
        }
        Piece kept{first, last, run.at + (startOf(first) - run.from), run.at + (ends_[last - 1] - run.from)};
        addLoose(pieces, run.at, kept.begin);
        // A row beside a choice of its own product takes it in: made again. Rows next to each other are
        // of other products, so only the first and the last row can be.
        if (kept.begin > 0 && keyAt(kept.begin - 1) == keyOfRow(kept.row)) {
            addLoose(pieces, kept.begin, kept.begin + (ends_[kept.row] - startOf(kept.row)));
            kept.begin += ends_[kept.row] - startOf(kept.row);
            ++kept.row;
        }
        std::size_t keptEnd = kept.end;
        if (kept.row < kept.rowsEnd && kept.end < choices.size() && keyAt(kept.end) == keyOfRow(kept.rowsEnd - 1)) {
            --kept.rowsEnd;
            kept.end -= ends_[kept.rowsEnd] - startOf(kept.rowsEnd);
        }
        if (kept.row < kept.rowsEnd) pieces.push_back(kept);
        addLoose(pieces, kept.end, keptEnd);
        addLoose(pieces, keptEnd, at);
    }
    addLoose(pieces, at, choices.size());
    // The products whose rows go lose their keys; the runs keep the held rows in order, each once.
    auto soldOut = std::make_shared<std::unordered_set<std::string>>(*soldOut_);
    std::size_t nextRow = 0;
    const auto drop = [&](std::size_t until) {
        for (; nextRow < until; ++nextRow) {
            keys_.erase(keyOfRow(nextRow));
            soldOut->erase(keyOfRow(nextRow));
        }
    };
    for (const Piece& piece : pieces) {
        if (piece.row == Piece::kLoose) continue;
        drop(piece.row);
        nextRow = piece.rowsEnd;
    }
    drop(rows_.size());
    struct Fresh {
        CounterProductRow row;
        RowTexts texts;
    };
    std::vector<std::vector<Fresh>> fresh(pieces.size());
    for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
        if (pieces[piece].row != Piece::kLoose) continue;
        for (std::size_t first = pieces[piece].begin; first < pieces[piece].end;) {
            std::size_t last = first + 1;
            while (last < pieces[piece].end && keyAt(last) == keyAt(first)) ++last;
            std::vector<CounterChoice> group;
            for (std::size_t place = first; place < last; ++place) group.push_back(choices[place]);
            std::vector<CounterProductRow> grouped = productRows(group);
            RowTexts texts = textsOf(grouped.front());
            // A product made again that another row holds too: the rows are made whole again, keys and all.
            if (!keys_.insert(keyAt(first)).second) return Made::remake;
            if (texts.soldOut) soldOut->insert(keyAt(first));
            fresh[piece].push_back({std::move(grouped.front()), std::move(texts)});
            first = last;
        }
    }
    CounterCatalogueIndex was = std::move(*this);
    *this = CounterCatalogueIndex();
    reserve(was.rows_.size(), was.words_.size(), was.codes_.size());
    for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
        if (pieces[piece].row == Piece::kLoose) {
            for (Fresh& each : fresh[piece]) add(std::move(each.row), std::move(each.texts));
            continue;
        }
        takeRows(was, pieces[piece].row, pieces[piece].rowsEnd);
    }
    choices_ = choices;
    together_ = true;
    keys_ = std::move(was.keys_);
    soldOut_ = std::move(soldOut);
    return Made::updated;
}

void CounterCatalogueIndex::takeRows(CounterCatalogueIndex& was, std::size_t first, std::size_t last) {
    const auto wordsAt = [&was](std::size_t row) { return row < was.rows_.size() ? was.wordsAt_[row] : was.words_.size(); };
    const auto codesAt = [&was](std::size_t row) { return row < was.rows_.size() ? was.codesAt_[row] : was.codes_.size(); };
    const std::size_t end = ends_.empty() ? 0 : ends_.back();
    const std::size_t start = first == 0 ? 0 : was.ends_[first - 1];
    const qsizetype words = words_.size() - wordsAt(first);
    const std::size_t codes = codes_.size() - codesAt(first);
    for (std::size_t row = first; row < last; ++row) {
        ends_.push_back(was.ends_[row] - start + end);
        wordsAt_.push_back(was.wordsAt_[row] + words);
        codesAt_.push_back(was.codesAt_[row] + codes);
    }
    words_.append(QStringView(was.words_).mid(wordsAt(first), wordsAt(last) - wordsAt(first)));
    codes_.append(was.codes_, codesAt(first), codesAt(last) - codesAt(first));
    const auto from = static_cast<std::ptrdiff_t>(first);
    const auto to = static_cast<std::ptrdiff_t>(last);
    std::move(was.lowered_.begin() + from, was.lowered_.begin() + to, std::back_inserter(lowered_));
    offering_.insert(offering_.end(), was.offering_.begin() + from, was.offering_.begin() + to);
    std::move(was.rows_.begin() + from, was.rows_.begin() + to, std::back_inserter(rows_));
}

void CounterCatalogueIndex::offerFor(bool alternativesEnabled) {
    if (!alternativesEnabled) {
        offers_ = [](const CounterChoice&) { return false; };
        widened_ = false;
        return;
    }
    // Out of stock with every choice of its product, as offersAlternatives tells.
    offers_ = [soldOut = soldOut_](const CounterChoice& choice) {
        return choice.blocked == "NO_AVAILABLE_STOCK" && choice.productId && soldOut->contains(*choice.productId);
    };
    widened_ = std::find(offering_.begin(), offering_.end(), true) != offering_.end();
}

void CounterCatalogueIndex::use(const std::shared_ptr<const CounterView>& view) {
    if (view == view_) return;
    const bool sameSwitch = view && view_ && view->alternativesEnabled == view_->alternativesEnabled;
    // An order's edit reads the view again with the same choices: the rows stay.
    if (sameSwitch && view->choices.sameAs(choices_)) {
        view_ = view;
        return;
    }
    // An update makes the rows anew in place: the count goes on from the one before.
    const int generation = generation_ + 1;
    const Made made = sameSwitch ? update(view->choices) : Made::remake;
    if (made == Made::same) {
        view_ = view;
        return;
    }
    if (made == Made::remake) *this = view ? CounterCatalogueIndex(view->choices) : CounterCatalogueIndex();
    view_ = view;
    generation_ = generation;
    if (view) offerFor(view->alternativesEnabled);
}

bool CounterCatalogueIndex::matches(std::size_t row, const QString& lowered, const std::string& typed) const {
    for (const QString& words : lowered_[row])
        if (words.contains(lowered)) return true;
    for (const auto& choice : rows_[row]->choices())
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
        const std::size_t shown = std::min(most, rows_.size());
        kept.reserve(shown);
        for (std::size_t row = 0; row < shown; ++row) kept.push_back(*rows_[row]);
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
        if (!mayStraddle || matches(row, lowered, typed)) kept.push_back(*rows_[row]);
        if (word == row) word = nextWordMatch(row + 1, lowered);
        if (code == row) code = nextCodeMatch(row + 1, typed);
    }
    return kept;
}

}  // namespace tovera
