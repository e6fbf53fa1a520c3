/*
 * Keeps the counter's choice rows in SQLite and decides whether the kept ones may still be used. A
 * read returns the kept rows if format, write count and tax rules agree, and otherwise makes new
 * ones and parks them on the connection. A later write stores the parked rows, provided the write
 * count has not moved since they were made. Reads therefore do not write to the store themselves.
 */
#include "main_runtime/counter/counter_choice_table.h"

#include <string>
#include <string_view>
#include <utility>

#include "protocol/core/failures.h"

namespace tovera {
namespace {

// Rows made outside a write, with the count of writes they were made at,
// until a write keeps them.
struct HeldChoiceRows {
    // The count read before the rows were made; writeHeld compares it with the current one.
    std::int64_t writes = 0;
    std::optional<ProtocolInstant> at;
    CounterChoiceTable::Rows rows;
};

// Each code as its length in bytes, a colon and its bytes: any text may be a code.
std::string joinedCodes(const std::vector<std::string>& codes) {
    // The codes "ab" and "1:2" become "2:ab3:1:2". The length tells the reader where a code ends,
    // so colons and digits inside a code do no harm.
    std::string joined;
    for (const std::string& code : codes) (joined += std::to_string(code.size()) + ':') += code;
    return joined;
}

std::vector<std::string> codesOf(std::string_view joined) {
    std::vector<std::string> codes;
    while (!joined.empty()) {
        // Only the colon that ends the length is searched for. In "2:ab3:1:2" the length 2 takes
        // "ab", four bytes are removed, and "3:1:2" is read next.
        const std::size_t colon = joined.find(':');
        if (colon == std::string_view::npos || colon == 0) throw FormatException("Kept choice codes do not read");
        std::size_t length = 0;
        for (const char digit : joined.substr(0, colon)) {
            if (digit < '0' || digit > '9') throw FormatException("Kept choice codes do not read");
            length = length * 10 + std::size_t(digit - '0');
        }
        // The colon lies inside the text, so the subtraction cannot wrap. A length reaching past
        // the end is refused instead of giving a shortened code.
        if (length > joined.size() - colon - 1) throw FormatException("Kept choice codes do not read");
        codes.emplace_back(joined.substr(colon + 1, length));
        joined.remove_prefix(colon + 1 + length);
    }
    return codes;
}

// This order is shared: kept reads the columns by index from 0, and writeHeld binds them from 2
// because place comes first. A change here has to be made in both.
constexpr std::string_view kColumns =
    "stock_id,unit_id,name,name_ar,unit,unit_name,price,codes,batch,factor,storage_place,product_id,"
    "local_product_id,lot_percent";

}  // namespace

std::int64_t CounterChoiceTable::writesCounted(SqliteConnection& db) {
    auto statement = db.prepare("SELECT writes FROM local_counter_choice_state WHERE id=1");
    // A store without a state row counts as zero writes.
    return statement.step() ? statement.int64(0) : 0;
}

std::optional<std::vector<CataloguedChoice>> CounterChoiceTable::kept(
    SqliteConnection& db, const ProtocolInstant& at, const std::vector<ProtocolInstant>& taxBoundaries) {
    // Format and write count are compared in the query, so a mismatch in either gives no 1 and the
    // rows are made again.
    auto state = db.prepare("SELECT format=? AND made_writes=writes,made_at FROM local_counter_choice_state WHERE id=1");
    state.bindInt64(1, kFormat);
    if (!state.step() || state.int64(0) != 1) return std::nullopt;
    const std::optional<std::string> madeAt = state.optionalText(1);
    // An unchanged catalogue is not enough: a tax rule starting or ending between the two instants
    // makes the kept rows unusable.
    if (!madeAt || !sameTaxRulesAt(ProtocolInstant::parse(*madeAt), at, taxBoundaries)) return std::nullopt;
    std::vector<CataloguedChoice> rows;
    auto statement = db.prepare("SELECT " + std::string(kColumns) + " FROM local_counter_choices ORDER BY place");
    while (statement.step()) {
        CataloguedChoice row;
        CounterChoice& choice = row.choice;
        choice.stockId = statement.text(0);
        choice.unitId = statement.text(1);
        choice.name = statement.text(2);
        choice.nameAr = statement.optionalText(3);
        choice.unit = statement.text(4);
        choice.unitName = statement.optionalText(5);
        choice.price = statement.text(6);
        choice.codes = codesOf(statement.text(7));
        choice.batch = statement.optionalText(8);
        choice.factor = statement.text(9);
        choice.storagePlace = statement.optionalText(10);
        choice.productId = statement.optionalText(11);
        choice.localProductId = statement.optionalText(12);
        choice.lotPercent = statement.optionalText(13);
        // The numeric factor is not stored on its own but parsed again from the wire text.
        row.factor = Quantity(*choice.factor).units();
        rows.push_back(std::move(row));
    }
    return rows;
}

CounterChoiceTable::Rows CounterChoiceTable::keptOrMade(SqliteConnection& db, const ProtocolInstant& at,
                                                        const std::vector<ProtocolInstant>& taxBoundaries,
                                                        const Make& make) {
    // Inside a write the rows are made for this caller alone; the kept rows are not consulted and
    // nothing is parked.
    if (db.inWriteTransaction()) return std::make_shared<const std::vector<CataloguedChoice>>(make());
    HeldChoiceRows& held = db.attached<HeldChoiceRows>();
    // Forgotten first: rows made before are of a catalogue this read no longer stands on.
    held = {};
    // Read before make runs, so that the parked rows carry the count they were started from.
    const std::int64_t writes = writesCounted(db);
    if (std::optional<std::vector<CataloguedChoice>> rows = kept(db, at, taxBoundaries)) {
        // Nothing is parked on this path, so holdsMade answers false and no later write stores the
        // same rows again.
        return std::make_shared<const std::vector<CataloguedChoice>>(std::move(*rows));
    }
    Rows made = std::make_shared<const std::vector<CataloguedChoice>>(make());
    held = {writes, at, made};
    return made;
}

bool CounterChoiceTable::holdsMade(SqliteConnection& db) { return db.attached<HeldChoiceRows>().rows != nullptr; }

bool CounterChoiceTable::writeHeld(SqliteConnection& db) {
    // The parked rows are taken off the connection whatever happens next, so rows that turn out
    // stale are not offered to a second write.
    const HeldChoiceRows held = std::exchange(db.attached<HeldChoiceRows>(), {});
    // Rows made at count 7 are dropped if the count is 8 by now, since something they depend on
    // was written in between.
    if (!held.rows || writesCounted(db) != held.writes) return false;
    db.exec("DELETE FROM local_counter_choices");
    auto insert = db.prepare("INSERT INTO local_counter_choices(place," + std::string(kColumns) +
                             ") VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    std::int64_t place = 0;
    for (const CataloguedChoice& row : *held.rows) {
        const CounterChoice& choice = row.choice;
        // Places number the rows from 0 in the order they were made, and kept sorts by them to
        // give that order back.
        insert.bindInt64(1, place++)
            .bindText(2, choice.stockId)
            .bindText(3, choice.unitId)
            .bindText(4, choice.name)
            .bindOptionalText(5, choice.nameAr)
            .bindText(6, choice.unit)
            .bindOptionalText(7, choice.unitName)
            .bindText(8, choice.price)
            .bindText(9, joinedCodes(choice.codes))
            .bindOptionalText(10, choice.batch)
            .bindText(11, Quantity::fromUnits(row.factor).toWire())
            .bindOptionalText(12, choice.storagePlace)
            .bindOptionalText(13, choice.productId)
            .bindOptionalText(14, choice.localProductId)
            .bindOptionalText(15, choice.lotPercent);
        insert.run();
        // A SQLite statement must be reset after it has run before new values can be bound for the
        // next row.
        insert.reset();
    }
    // On a conflict the writes column is left alone, as it is the running count; only the marks of
    // the kept rows move up to it. A first insert sets both to the same count, so the rows are
    // valid at once.
    db.prepare("INSERT INTO local_counter_choice_state(id,writes,format,made_writes,made_at) VALUES(1,?1,?2,?1,?3) "
               "ON CONFLICT(id) DO UPDATE SET format=?2,made_writes=?1,made_at=?3")
        .bindInt64(1, held.writes)
        .bindInt64(2, kFormat)
        .bindText(3, held.at->text())
        .run();
    return true;
}

}  // namespace tovera
