#include "features/counter/counter_catalogue_index.h"

#include <algorithm>
#include <utility>

#include "transport/lan_view_choices.h"

namespace tovera {
namespace {

// Ends each word and code in the joined texts. No typed search holds it, so a match never spans two;
// one that does is checked word by word.
constexpr char16_t kEnd = u'\0';

// Choices of the new list taken as one: an unchanged row of the indexed list,
// or, with `row` kLoose, choices whose rows are made again.
struct Piece {
    static constexpr std::size_t kLoose = static_cast<std::size_t>(-1);
    std::size_t row = kLoose;
    std::size_t begin = 0;
    std::size_t end = 0;
};

void addLoose(std::vector<Piece>& pieces, std::size_t begin, std::size_t end) {
    if (begin == end) return;
    if (!pieces.empty() && pieces.back().row == Piece::kLoose && pieces.back().end == begin) {
        pieces.back().end = end;
        return;
    }
    pieces.push_back({Piece::kLoose, begin, end});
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
    rows_.push_back(std::move(row));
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
    namespace changes = lan_view_choices;
    if (!together_) return Made::remake;
    const changes::Changes made = changes::changesFrom(choices_, choices);
    const bool same = made.sent.empty() && (made.layout.empty() ? choices_.empty()
                                                                 : made.layout.size() == 1 && made.layout.front().from == 0 &&
                                                                       made.layout.front().count == choices_.size());
    if (same) {
        choices_ = choices;
        return Made::same;
    }
    // The rows wholly inside a run of unchanged choices stay; the choices around them are loose.
    std::vector<Piece> pieces;
    std::size_t at = 0;
    const auto startOf = [this](std::size_t row) { return row == 0 ? std::size_t(0) : ends_[row - 1]; };
    for (const changes::Run& run : made.layout) {
        if (run.from == changes::Run::kSent) {
            addLoose(pieces, at, at + run.count);
            at += run.count;
            continue;
        }
        const auto from = static_cast<std::size_t>(run.from);
        const std::size_t to = from + run.count;
        auto row = static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), from) - ends_.begin());
        if (row < rows_.size() && startOf(row) < from) ++row;
        std::size_t kept = from;
        for (; row < rows_.size() && ends_[row] <= to; ++row) {
            addLoose(pieces, at + (kept - from), at + (startOf(row) - from));
            pieces.push_back({row, at + (startOf(row) - from), at + (ends_[row] - from)});
            kept = ends_[row];
        }
        addLoose(pieces, at + (kept - from), at + run.count);
        at += run.count;
    }
    // A row beside a choice of its own product takes it in: made again.
    const auto keyAt = [&choices](std::size_t place) -> const std::string& { return counterProductKey(choices[place]); };
    std::vector<Piece> settled;
    for (Piece piece : pieces) {
        if (piece.row != Piece::kLoose) {
            const std::string& key = counterProductKey(rows_[piece.row].choices().front());
            const bool joined = (piece.begin > 0 && keyAt(piece.begin - 1) == key) ||
                                (piece.end < choices.size() && keyAt(piece.end) == key);
            if (!joined) {
                settled.push_back(piece);
                continue;
            }
        }
        addLoose(settled, piece.begin, piece.end);
    }
    // The products whose rows go, and those made again, each listed once.
    std::vector<bool> stays(rows_.size(), false);
    for (const Piece& piece : settled) {
        if (piece.row == Piece::kLoose) continue;
        // A list naming a choice twice keeps no row twice.
        if (stays[piece.row]) return Made::remake;
        stays[piece.row] = true;
    }
    // A product made again that another row holds too: the rows are made whole again, keys and all.
    std::unordered_set<std::string>& keys = keys_;
    auto soldOut = std::make_shared<std::unordered_set<std::string>>(*soldOut_);
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (stays[row]) continue;
        const std::string& key = counterProductKey(rows_[row].choices().front());
        keys.erase(key);
        soldOut->erase(key);
    }
    struct Fresh {
        CounterProductRow row;
        RowTexts texts;
    };
    std::vector<std::vector<Fresh>> fresh(settled.size());
    for (std::size_t piece = 0; piece < settled.size(); ++piece) {
        if (settled[piece].row != Piece::kLoose) continue;
        for (std::size_t first = settled[piece].begin; first < settled[piece].end;) {
            std::size_t last = first + 1;
            while (last < settled[piece].end && keyAt(last) == keyAt(first)) ++last;
            std::vector<CounterChoice> group;
            for (std::size_t place = first; place < last; ++place) group.push_back(choices[place]);
            std::vector<CounterProductRow> grouped = productRows(group);
            RowTexts texts = textsOf(grouped.front());
            if (!keys.insert(keyAt(first)).second) return Made::remake;
            if (texts.soldOut) soldOut->insert(keyAt(first));
            fresh[piece].push_back({std::move(grouped.front()), std::move(texts)});
            first = last;
        }
    }
    CounterCatalogueIndex was = std::move(*this);
    *this = CounterCatalogueIndex();
    reserve(was.rows_.size(), was.words_.size(), was.codes_.size());
    for (std::size_t piece = 0; piece < settled.size(); ++piece) {
        const std::size_t row = settled[piece].row;
        if (row == Piece::kLoose) {
            for (Fresh& each : fresh[piece]) add(std::move(each.row), std::move(each.texts));
            continue;
        }
        const qsizetype words = row + 1 < was.rows_.size() ? was.wordsAt_[row + 1] : was.words_.size();
        const std::size_t codes = row + 1 < was.rows_.size() ? was.codesAt_[row + 1] : was.codes_.size();
        RowTexts texts{.lowered = std::move(was.lowered_[row]),
                       .words = was.words_.mid(was.wordsAt_[row], words - was.wordsAt_[row]),
                       .codes = was.codes_.substr(was.codesAt_[row], codes - was.codesAt_[row]),
                       .offering = was.offering_[row]};
        add(std::move(was.rows_[row]), std::move(texts));
    }
    choices_ = choices;
    together_ = true;
    keys_ = std::move(was.keys_);
    soldOut_ = std::move(soldOut);
    return Made::updated;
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
