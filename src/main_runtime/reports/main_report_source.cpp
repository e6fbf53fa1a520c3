#include "main_runtime/reports/main_report_source.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/reports/plain_json_reader.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

constexpr std::string_view kTag = "main_report_source";

// The report columns the storage keeps beside every order document, of the
// documents in force from a date: closed local orders with a receipt object
// and echoed orders of a closed status and a text id. Orders of an earlier
// text business date never leave the database. Either query reads the rows in
// the order they are stored, which visits each page once however the days
// interleave: the rows of the days picked by the day index, or, where they are
// most of the rows from the first of them on (orders are written day after
// day), every row from that one.
constexpr std::string_view kDatedLocalOrders =
    "SELECT problem,order_id,day,order_type,grand_total,tax_total,discount_total,delivery_fee,payments,cost_pairs "
    "FROM local_report_orders WHERE rowid IN (SELECT rowid FROM local_report_orders "
    "WHERE kind='MAIN_LOCAL_ORDER' AND day>=?) "
    "AND status IN ('CLOSED','RETURNED_PARTIALLY','RETURNED_FULLY') AND receipt";
// The unary pluses keep the day index out: the rows are read by rowid.
constexpr std::string_view kLocalOrdersOnward =
    "SELECT problem,order_id,day,order_type,grand_total,tax_total,discount_total,delivery_fee,payments,cost_pairs "
    "FROM local_report_orders WHERE rowid>=? AND +kind='MAIN_LOCAL_ORDER' AND +day>=? "
    "AND status IN ('CLOSED','RETURNED_PARTIALLY','RETURNED_FULLY') AND receipt ORDER BY rowid";
// How many local orders are dated from the date, the first of them, and the last row.
constexpr std::string_view kLocalOrderRows =
    "SELECT count(*),min(rowid),(SELECT max(rowid) FROM local_report_orders) FROM local_report_orders "
    "WHERE kind='MAIN_LOCAL_ORDER' AND day>=?";
// Reading up to this many rows for each dated one costs less than picking them.
constexpr std::int64_t kRowsReadPerPick = 3;
constexpr std::string_view kDatedEchoes =
    "SELECT order_id,id FROM local_report_orders WHERE rowid IN (SELECT rowid FROM local_report_orders "
    "WHERE kind='POS_ORDER' AND day>=?) AND status IN ('CLOSED','RETURNED_PARTIALLY','RETURNED_FULLY') "
    "AND order_id IS NOT NULL";
// Documents of one kind whose date cannot be compared: each fails a check of
// the reports when they read it.
constexpr std::string_view kUndatedOrders =
    "SELECT r.problem,r.status IN ('CLOSED','RETURNED_PARTIALLY','RETURNED_FULLY'),r.receipt,r.order_id,d.raw_json "
    "FROM local_report_orders r JOIN local_documents d ON d.kind=r.kind AND d.id=r.id "
    "WHERE r.kind=? AND r.day='' AND r.problem IS NOT NULL AND r.problem<>'order_id'";

// How many first bytes the ids of the orders from `first` on all share.
std::size_t sharedStart(const std::vector<ReportOrder>& orders, std::size_t first) {
    const std::string_view start = orders[first].id;
    std::size_t shared = start.size();
    for (std::size_t at = first + 1; at < orders.size() && shared > 0; ++at) {
        const std::string_view id = orders[at].id;
        shared = static_cast<std::size_t>(
            std::mismatch(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(std::min(shared, id.size())),
                          id.begin())
                .first -
            start.begin());
    }
    return shared;
}

// Eight bytes of a text from `from` as one number, zeros past its end: texts
// that share their first `from` bytes compare as these do unless they are equal.
std::uint64_t keyOf(std::string_view text, std::size_t from) {
    std::uint64_t key = 0;
    for (std::size_t at = from; at < from + sizeof key; ++at) {
        key = key << 8 | (at < text.size() ? static_cast<unsigned char>(text[at]) : 0U);
    }
    return key;
}

// The orders of one source from `first` on in order of their ids, as the
// documents are kept. Ids are unique, so keys of the bytes where they start
// to differ (counted ids share a long start) are sorted instead of the orders
// themselves, and most comparisons read no id.
void byId(std::vector<ReportOrder>& orders, std::size_t first) {
    if (first == orders.size()) return;
    struct Key {
        std::uint64_t bytes;
        std::size_t at;
    };
    const std::size_t shared = sharedStart(orders, first);
    std::vector<Key> keys;
    keys.reserve(orders.size() - first);
    for (std::size_t at = first; at < orders.size(); ++at) keys.push_back({keyOf(orders[at].id, shared), at});
    std::sort(keys.begin(), keys.end(), [&orders](const Key& a, const Key& b) {
        return a.bytes != b.bytes ? a.bytes < b.bytes : orders[a.at].id < orders[b.at].id;
    });
    std::vector<ReportOrder> sorted;
    sorted.reserve(keys.size());
    for (const Key& key : keys) sorted.push_back(std::move(orders[key.at]));
    std::move(sorted.begin(), sorted.end(), orders.begin() + static_cast<std::ptrdiff_t>(first));
}

// The ids of the orders read so far, as places in their list: no id is
// copied, and a look-up is a probe of one flat table whose slots keep part of
// the hash, so other ids are rarely read.
class OrderIds {
public:
    explicit OrderIds(const std::vector<ReportOrder>& orders) : orders_(orders) {}

    void reserve(std::size_t count) {
        if (count * 2 > slots_.size()) grow(count * 2);
    }
    bool contains(std::string_view id) const {
        return !slots_.empty() && slots_[slotOf(id, std::hash<std::string_view>{}(id))].place != 0;
    }
    // The order last added to the list, whose id is not among them yet.
    void addLast() {
        reserve(count_ + 1);
        put(orders_.size() - 1);
        ++count_;
    }
    // After the orders changed places.
    void renumber() { grow(slots_.size()); }

private:
    struct Slot {
        // One past the order's place; 0 for none.
        std::uint32_t place = 0;
        std::uint32_t hash = 0;
    };

    std::size_t slotOf(std::string_view id, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.place == 0) return at;
            if (slot.hash == static_cast<std::uint32_t>(hash) && orders_[slot.place - 1].id == id) return at;
        }
    }
    void put(std::size_t place) {
        const std::size_t hash = std::hash<std::string_view>{}(orders_[place].id);
        slots_[slotOf(orders_[place].id, hash)] = {static_cast<std::uint32_t>(place + 1),
                                                   static_cast<std::uint32_t>(hash)};
    }
    // A table of at least `size` slots, a power of two, holding the first count_ orders.
    void grow(std::size_t size) {
        std::size_t capacity = 16;
        while (capacity < size) capacity *= 2;
        slots_.assign(capacity, Slot{});
        for (std::size_t place = 0; place < count_; ++place) put(place);
    }

    const std::vector<ReportOrder>& orders_;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// What SQLite reports for JSON functions over text that is no JSON.
[[noreturn]] void throwMalformedJson() {
    constexpr int sqliteError = 1;
    throw SqliteError(sqliteError, "malformed JSON");
}

// The failure of a local order document whose report columns name a problem.
[[noreturn]] void failLocalOrder(std::string_view problem) {
    if (problem == "document" || problem == "json") throwMalformedJson();
    if (problem == "commercial") throw FormatException("Expected string commercial");
    if (problem == "order") throw FormatException("Expected object order");
    throw FormatException("Expected string " + std::string(problem));
}

bool isReportStatus(const Json& status) { return isOneOf(&status, {"CLOSED", "RETURNED_PARTIALLY", "RETURNED_FULLY"}); }

// The amount at a key when it is text; anything else counts as zero.
ReportAmount amountOf(const Json& object, std::string_view key) {
    const std::string* text = textMember(object, key);
    return text == nullptr ? ReportAmount::zero() : ReportAmount::parse(*text);
}

// The objects of a list member; none when the member is no list.
const Json& listOrEmpty(const Json& object, std::string_view key) {
    static const Json empty = Json::array();
    const Json* list = findMember(object, key);
    return list != nullptr && list->is_array() ? *list : empty;
}

ReportAmount deliveryFeeOf(const Json& order) {
    const Json* fee = findMember(order, "delivery_fee");
    return fee != nullptr && fee->is_object() ? amountOf(*fee, "price") : ReportAmount::zero();
}

// The amount of a report column: zero where the document held no text.
ReportAmount amountIn(const SqliteStatement& row, int column) {
    const std::optional<std::string> text = row.optionalText(column);
    return text ? ReportAmount::parse(*text) : ReportAmount::zero();
}

std::string orderTypeOf(const Json& order) { return textOrNone(order, "order_type").value_or("PICK_UP"); }

// Payment method names by payment id: first those of the orders read, then,
// only when an id is not among them, those of every local receipt. Each map
// is built on the first lookup that needs it: most refunds name none.
class PaymentNames {
public:
    using Names = std::vector<std::pair<std::string, std::string>>;

    PaymentNames(const std::vector<ReportOrder>& orders, std::function<Names()> receiptNames)
        : orders_(orders), receiptNames_(std::move(receiptNames)) {}

    std::optional<std::string> of(const std::string& paymentId) {
        if (!fromOrders_) {
            fromOrders_.emplace();
            for (const ReportOrder& order : orders_) {
                for (const ReportPayment& payment : order.payments) (*fromOrders_)[payment.id] = payment.name;
            }
        }
        if (const auto found = fromOrders_->find(paymentId); found != fromOrders_->end()) return found->second;
        if (!fromReceipts_) {
            fromReceipts_.emplace();
            for (auto& [id, name] : receiptNames_()) fromReceipts_->emplace(std::move(id), std::move(name));
        }
        if (const auto found = fromReceipts_->find(paymentId); found != fromReceipts_->end()) return found->second;
        return std::nullopt;
    }

private:
    const std::vector<ReportOrder>& orders_;
    std::optional<std::unordered_map<std::string, std::string>> fromOrders_;
    std::optional<std::unordered_map<std::string, std::string>> fromReceipts_;
    std::function<Names()> receiptNames_;
};

// A readable time, or none (logged) for text that is no instant.
std::optional<ProtocolInstant> instantOf(const std::string& text) {
    try {
        return ProtocolInstant::parse(text);
    } catch (const std::exception& error) {
        logFailure(kTag, error);
    }
    try {
        return ProtocolInstant::parseResponse(text);
    } catch (const std::exception& error) {
        logFailure(kTag, error);
    }
    return std::nullopt;
}

std::vector<ReportPayment> plainShares(ReportAmount grandTotal, std::vector<PlainPayment> payments) {
    const auto amount = [](const std::optional<std::string>& text) {
        return text ? ReportAmount::parse(*text) : ReportAmount::zero();
    };
    const auto at = [](const std::optional<std::string>& text) {
        return text ? instantOf(*text) : std::nullopt;
    };
    // An absent method reads as the text of null, as with decoded payments.
    const auto method = [](const PlainPayment& payment) { return payment.method.value_or("null"); };
    const bool allShares = std::all_of(payments.begin(), payments.end(),
                                       [](const PlainPayment& payment) { return payment.share.has_value(); });
    std::vector<ReportPayment> shares;
    if (allShares) {
        for (PlainPayment& payment : payments) {
            std::string name = MainReportSource::methodOf(payment.name, method(payment));
            shares.push_back({std::move(payment.id), std::move(name), amount(payment.share), at(payment.capturedAt)});
        }
        return shares;
    }
    std::vector<ShiftPaymentShare> inputs;
    for (PlainPayment& payment : payments) {
        inputs.push_back({amount(payment.amount), at(payment.capturedAt), std::move(payment.id), method(payment)});
    }
    return MainReportSource::sharesOf(grandTotal, std::move(inputs));
}

// What stock of these (quantity, unit cost) texts cost.
ReportAmount costOfTexts(const std::vector<std::pair<std::string, std::string>>& pairs) {
    return pairs.empty() ? ReportAmount::zero() : reportCents(sumProductsCents(pairs));
}

// The text form of a JSON text picked out by the database; absent is null.
std::string pickedText(const std::optional<std::string>& json) { return json ? reportText(parseJsonText(*json)) : "null"; }

// Fails, as reading the documents themselves did, when a local order document is no JSON object.
void requireReadableOrders(SqliteConnection& db) {
    auto undated = db.prepare(std::string(kUndatedOrders) + " AND r.problem='document'");
    undated.bindText(1, "MAIN_LOCAL_ORDER");
    if (undated.step()) throwMalformedJson();
}

// Nothing when every undated local order is one the reports skip.
void failUndatedLocalOrders(SqliteConnection& db) {
    auto undated = db.prepare(kUndatedOrders);
    undated.bindText(1, "MAIN_LOCAL_ORDER");
    while (undated.step()) {
        const std::string problem = undated.text(0);
        if (problem == "document" || (undated.int64(1) == 1 && undated.int64(2) == 1)) failLocalOrder(problem);
    }
}

// Nothing when every undated echo is one the reports skip: unread, of another
// status or of an order already counted.
void failUndatedEchoes(SqliteConnection& db, const OrderIds& seen) {
    auto undated = db.prepare(kUndatedOrders);
    undated.bindText(1, "POS_ORDER");
    while (undated.step()) {
        const Json document = syncObject(undated.text(4));
        const std::optional<std::string> id = undated.optionalText(3);
        if (undated.int64(1) == 1 && id && !seen.contains(*id)) stringField(document, "business_date");
    }
}

// The name of every payment object of every local receipt, by its id, in reading order.
PaymentNames::Names receiptPaymentNames(SqliteConnection& db) {
    requireReadableOrders(db);
    auto payments = db.prepare(
        "SELECT p.value->'$.id', json_type(p.value,'$.name'), p.value->>'$.name', p.value->'$.method' "
        "FROM local_report_orders d, json_each(d.payments) p WHERE d.kind='MAIN_LOCAL_ORDER' AND d.receipt "
        "AND p.type='object'");
    PaymentNames::Names names;
    while (payments.step()) {
        const std::optional<std::string> name =
            payments.optionalText(1) == "text" ? payments.optionalText(2) : std::nullopt;
        names.emplace_back(pickedText(payments.optionalText(0)),
                           MainReportSource::methodOf(name, pickedText(payments.optionalText(3))));
    }
    return names;
}

// Rows of one kind grouped by the text of a member, in reading order.
std::map<std::string, std::vector<const Json*>> groupedBy(const std::vector<Json>& rows, std::string_view member,
                                                          std::string_view status) {
    std::map<std::string, std::vector<const Json*>> groups;
    for (const Json& row : rows) {
        if (memberIs(row, "status", status)) groups[reportText(memberOrNull(row, member))].push_back(&row);
    }
    return groups;
}

const std::vector<Json>& rowsOf(const std::vector<std::pair<std::string, std::vector<Json>>>& replica,
                                std::string_view kind) {
    for (const auto& [name, rows] : replica) {
        if (name == kind) return rows;
    }
    throw StateError("Replica kind not read");
}

}  // namespace

std::string reportText(const Json& value) {
    return value.is_string() ? value.get<std::string>() : WireJson::javascript(value);
}

ReportAmount reportCents(const BigInteger& hundredths) {
    if (hundredths > std::numeric_limits<std::int64_t>::max() || hundredths < -std::numeric_limits<std::int64_t>::max()) {
        throw ArgumentError("Report amount beyond the 64-bit range");
    }
    return ReportAmount(static_cast<std::int64_t>(hundredths));
}

std::string MainReportSource::methodOf(const std::optional<std::string>& name, std::string_view method) {
    if (name) return *name;
    return method == "CASH" ? "Cash" : "Other payment";
}

std::vector<ReportPayment> MainReportSource::sharesOf(ReportAmount grandTotal,
                                                      std::vector<ShiftPaymentShare> payments) {
    ReportAmount paid = ReportAmount::zero();
    for (const ShiftPaymentShare& payment : payments) paid = paid + payment.amount;
    ReportAmount change = paid > grandTotal ? paid - grandTotal : ReportAmount::zero();
    std::vector<ReportPayment> shares;
    shares.reserve(payments.size());
    for (ShiftPaymentShare& payment : payments) {
        if (payment.method != "CASH") {
            shares.push_back({std::move(payment.id), "Other payment", payment.amount, payment.at});
            continue;
        }
        const ReportAmount taken = std::min(payment.amount, change);
        change = change - taken;
        shares.push_back({std::move(payment.id), "Cash", payment.amount - taken, payment.at});
    }
    return shares;
}

std::optional<ProtocolInstant> MainReportSource::instant(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return instantOf(value.get_ref<const std::string&>());
}

ReportAmount MainReportSource::cost(const Json* allocations) {
    if (allocations == nullptr || !allocations->is_array()) return ReportAmount::zero();
    Json pairs = Json::array();
    for (const Json& allocation : *allocations) {
        pairs.push_back(Json::array({memberOrNull(allocation, "base_unit_quantity"),
                                     memberOrNull(allocation, "unit_cost_snapshot")}));
    }
    return costOf(pairs);
}

ReportAmount MainReportSource::costOf(const Json& pairs) {
    std::vector<std::pair<std::string, std::string>> texts;
    texts.reserve(pairs.size());
    for (const Json& pair : pairs) texts.emplace_back(reportText(pair.at(0)), reportText(pair.at(1)));
    return costOfTexts(texts);
}

std::vector<Json> MainReportSource::documents(const StorageTransaction& transaction, std::string_view kind) {
    std::vector<Json> objects;
    for (const std::string& text : LocalDocuments(transaction.connection()).allOf(kind)) {
        objects.push_back(syncObject(text));
    }
    return objects;
}

std::vector<std::pair<std::string, std::vector<Json>>> MainReportSource::replica(
    const StorageTransaction& transaction, const std::vector<std::string>& kinds) {
    std::vector<std::pair<std::string, std::vector<Json>>> byKind;
    std::string sql =
        "SELECT kind, raw_json FROM local_replica_rows WHERE checkpoint_id = (SELECT checkpoint_id FROM "
        "main_metadata WHERE id = 1) AND kind IN (";
    for (std::size_t at = 0; at < kinds.size(); ++at) {
        sql += at == 0 ? "?" : ",?";
        byKind.emplace_back(kinds[at], std::vector<Json>{});
    }
    sql += ")";
    auto rows = transaction.connection().prepare(sql);
    for (std::size_t at = 0; at < kinds.size(); ++at) rows.bindText(static_cast<int>(at + 1), kinds[at]);
    while (rows.step()) {
        const std::string kind = rows.text(0);
        for (auto& [name, list] : byKind) {
            if (name == kind) list.push_back(syncObject(rows.text(1)));
        }
    }
    return byKind;
}

std::vector<ReportOrder> MainReportSource::ordersIn(const StorageTransaction& transaction, const std::string& from) {
    std::vector<ReportOrder> orders;
    OrderIds seen(orders);
    const auto add = [&](ReportOrder order) {
        if (seen.contains(order.id)) return;
        orders.push_back(std::move(order));
        seen.addLast();
    };
    const auto sharesInputs = [](const Json& payments) {
        std::vector<ShiftPaymentShare> inputs;
        for (const Json& payment : payments) {
            inputs.push_back({amountOf(payment, "amount"), instant(memberOrNull(payment, "captured_at")),
                              stringField(payment, "id"), reportText(memberOrNull(payment, "method"))});
        }
        return inputs;
    };

    // The pairs as the storage writes them are read without building their document.
    const auto costIn = [](const SqliteStatement& row, int column) {
        const std::optional<std::string> text = row.optionalText(column);
        if (!text) return ReportAmount::zero();
        const std::optional<std::vector<std::pair<std::string, std::string>>> pairs = plainTextPairs(*text);
        return pairs ? costOfTexts(*pairs) : costOf(parseJsonText(*text));
    };

    SqliteConnection& db = transaction.connection();
    failUndatedLocalOrders(db);
    // Room for every local order at once: growing by steps rehashes the ids and moves the orders again and again.
    auto counting = db.prepare(kLocalOrderRows);
    counting.bindText(1, from);
    counting.step();
    const std::int64_t dated = counting.int64(0);
    orders.reserve(static_cast<std::size_t>(dated));
    seen.reserve(static_cast<std::size_t>(dated));
    const std::int64_t firstRow = dated == 0 ? 0 : counting.int64(1);
    const bool onward = dated > 0 && (counting.int64(2) - firstRow) / kRowsReadPerPick < dated;
    auto local = db.prepare(onward ? kLocalOrdersOnward : kDatedLocalOrders);
    if (onward) {
        local.bindInt64(1, firstRow).bindText(2, from);
    } else {
        local.bindText(1, from);
    }
    while (local.step()) {
        if (const std::optional<std::string> problem = local.optionalText(0)) failLocalOrder(*problem);
        std::string id = local.text(1);
        if (seen.contains(id)) continue;
        const ReportAmount grandTotal = amountIn(local, 4);
        const std::optional<std::string> paymentsText = local.optionalText(8);
        std::optional<std::vector<PlainPayment>> plain =
            paymentsText ? plainPayments(*paymentsText) : std::vector<PlainPayment>{};
        const Json payments = plain ? Json::array() : parseJsonText(*paymentsText);
        bool allShares = true;
        for (const Json& payment : payments) allShares = allShares && textMember(payment, "share") != nullptr;
        std::vector<ReportPayment> shares;
        if (plain) {
            shares = plainShares(grandTotal, std::move(*plain));
        } else if (allShares) {
            for (const Json& payment : payments) {
                shares.push_back({stringField(payment, "id"),
                                  methodOf(textOrNone(payment, "name"), reportText(memberOrNull(payment, "method"))),
                                  amountOf(payment, "share"), instant(memberOrNull(payment, "captured_at"))});
            }
        } else {
            shares = sharesOf(grandTotal, sharesInputs(payments));
        }
        add({std::move(id), local.text(2), local.optionalText(3).value_or("PICK_UP"), grandTotal, amountIn(local, 5),
             amountIn(local, 6), costIn(local, 9), amountIn(local, 7), std::move(shares)});
    }

    byId(orders, 0);
    seen.renumber();

    const std::size_t echoesFrom = orders.size();
    failUndatedEchoes(db, seen);
    auto echoes = db.prepare(kDatedEchoes);
    echoes.bindText(1, from);
    const LocalDocuments stored(db);
    while (echoes.step()) {
        // The echoes of the Main's own orders are never read.
        if (seen.contains(echoes.text(0))) continue;
        const std::optional<std::string> text = stored.one("POS_ORDER", echoes.text(1));
        if (!text) continue;
        const Json document = syncObject(*text);
        const ReportAmount grandTotal = amountOf(document, "grand_total");
        add({stringField(document, "id"), stringField(document, "business_date"), orderTypeOf(document), grandTotal,
             amountOf(document, "tax_total"), amountOf(document, "discount_total"),
             cost(findMember(document, "allocations")), deliveryFeeOf(document),
             sharesOf(grandTotal, sharesInputs(listOrEmpty(document, "captured_payments")))});
    }
    // Most echoes are of the Main's own orders: then nothing changes places.
    if (orders.size() > echoesFrom) {
        byId(orders, echoesFrom);
        seen.renumber();
    }

    const auto installed =
        replica(transaction, {"pos.pos_orders", "pos.payments", "pos.order_lines", "pos.sale_allocations"});
    std::unordered_map<std::string, const Json*> lineOrders;
    for (const Json& line : rowsOf(installed, "pos.order_lines")) {
        if (const std::string* id = textMember(line, "id")) lineOrders[*id] = &memberOrNull(line, "order_id");
    }
    std::unordered_map<std::string, Json> allocations;
    for (const Json& allocation : rowsOf(installed, "pos.sale_allocations")) {
        const std::string* line = textMember(allocation, "order_line_id");
        const auto found = line == nullptr ? lineOrders.end() : lineOrders.find(*line);
        if (found == lineOrders.end() || !found->second->is_string()) continue;
        auto [group, fresh] = allocations.try_emplace(found->second->get<std::string>(), Json::array());
        group->second.push_back(allocation);
    }
    const auto captured = groupedBy(rowsOf(installed, "pos.payments"), "order_id", "CAPTURED");
    for (const Json& row : rowsOf(installed, "pos.pos_orders")) {
        std::string id = stringField(row, "id");
        if (seen.contains(id) || !isReportStatus(memberOrNull(row, "status"))) continue;
        std::string businessDate = stringField(row, "business_date");
        if (businessDate < from) continue;
        const ReportAmount grandTotal = amountOf(row, "grand_total");
        std::vector<ShiftPaymentShare> inputs;
        if (const auto payments = captured.find(id); payments != captured.end()) {
            for (const Json* payment : payments->second) {
                std::optional<ProtocolInstant> at = instant(memberOrNull(*payment, "completed_at"));
                if (!at) at = instant(memberOrNull(*payment, "requested_at"));
                inputs.push_back({amountOf(*payment, "amount"), std::move(at), stringField(*payment, "id"),
                                  reportText(memberOrNull(*payment, "method"))});
            }
        }
        const auto sold = allocations.find(id);
        add({std::move(id), std::move(businessDate), orderTypeOf(row), grandTotal, amountOf(row, "tax_total"),
             amountOf(row, "discount_total"), cost(sold == allocations.end() ? nullptr : &sold->second),
             ReportAmount::zero(), sharesOf(grandTotal, std::move(inputs))});
    }
    return orders;
}

std::vector<ReportRefund> MainReportSource::refundsIn(const StorageTransaction& transaction, const std::string& from,
                                                      const std::vector<ReportOrder>& orders) {
    PaymentNames names(orders, [&transaction] { return receiptPaymentNames(transaction.connection()); });
    std::vector<ReportRefund> refunds;
    std::unordered_set<std::string> local;

    for (const Json& document : documents(transaction, "MAIN_LOCAL_PAID_RETURN")) {
        const Json payload = syncObject(stringField(document, "raw_payload"));
        const Json& intent = objectField(payload, "intent");
        std::string businessDate = stringField(intent, "business_date");
        std::string originalOrderId = stringField(document, "original_order_id");
        std::string returnId = stringField(document, "return_id");
        if (businessDate < from) continue;
        const ReportAmount paidOut = amountOf(document, "refund_amount");
        std::optional<ProtocolInstant> at = instant(isAbsentOrNull(document, "confirmed_at")
                                                        ? memberOrNull(payload, "confirmed_at")
                                                        : document.at("confirmed_at"));
        const Json* quote = findMember(payload, "quote");
        const bool quoted = quote != nullptr && quote->is_object();
        const ReportAmount deliveryFeeRefund = quoted ? amountOf(*quote, "delivery_fee_refund") : ReportAmount::zero();
        // What came back counts at its grand total, as a checkpoint's return does; the
        // account, insurer and points shares of it were never paid out of the drawer.
        const ReportAmount amount = quoted ? amountOf(*quote, "grand_total") : paidOut;
        std::vector<ReportRefundLine> lines;
        const Json* split = findMember(intent, "refund_split");
        if (memberIs(intent, "refund_method", "ORDER_PAYMENTS") && split != nullptr && split->is_array()) {
            for (const Json& entry : *split) {
                lines.push_back({names.of(reportText(memberOrNull(entry, "payment_id"))).value_or("Other payment"),
                                 amountOf(entry, "amount")});
            }
        } else {
            lines.push_back({"Cash", paidOut});
        }
        local.insert(std::move(returnId));
        refunds.push_back({std::move(originalOrderId), std::move(businessDate), std::move(at), amount,
                           amountOf(document, "tax_total"), deliveryFeeRefund, std::move(lines)});
    }

    const auto installed = replica(transaction, {"pos.sale_returns", "pos.refunds"});
    const auto completed = groupedBy(rowsOf(installed, "pos.refunds"), "sale_return_id", "COMPLETED");
    for (const Json& row : rowsOf(installed, "pos.sale_returns")) {
        const std::string id = stringField(row, "id");
        if (local.contains(id) || !memberIs(row, "status", "CONFIRMED")) continue;
        std::string businessDate = stringField(row, "business_date");
        if (businessDate < from) continue;
        const auto paidOut = completed.find(id);
        std::optional<ProtocolInstant> at = instant(memberOrNull(row, "confirmed_at"));
        if (!at && paidOut != completed.end()) at = instant(memberOrNull(*paidOut->second.front(), "completed_at"));
        std::vector<ReportRefundLine> lines;
        if (paidOut != completed.end()) {
            for (const Json* refund : paidOut->second) {
                std::optional<std::string> name = names.of(reportText(memberOrNull(*refund, "original_payment_id")));
                if (!name) name = memberIs(*refund, "method", "CASH") ? "Cash" : "Other payment";
                lines.push_back({std::move(*name), amountOf(*refund, "amount")});
            }
        }
        refunds.push_back({textOrNone(row, "original_order_id").value_or(""), std::move(businessDate), std::move(at),
                           amountOf(row, "grand_total"), amountOf(row, "tax_total"), ReportAmount::zero(),
                           std::move(lines)});
    }
    return refunds;
}

QCoro::Task<ReportSales> MainReportSource::sales(std::string from) const {
    auto job = [from](StorageTransaction& transaction) {
        ReportSales sales{.orders = ordersIn(transaction, from), .refunds = {}};
        sales.refunds = refundsIn(transaction, from, sales.orders);
        return sales;
    };
    QCoro::Task<ReportSales> reading = storage_.read(std::move(job));
    co_return co_await std::move(reading);
}

QCoro::Task<std::vector<ShiftCustomerPayment>> MainReportSource::customerPayments(std::string from) const {
    auto job = [from](StorageTransaction& transaction) {
        std::vector<ShiftCustomerPayment> payments;
        for (const Json& document : documents(transaction, "MAIN_CUSTOMER_PAYMENT")) {
            if (reportText(memberOrNull(document, "business_date")) < from) continue;
            payments.push_back({ReportAmount::parse(reportText(memberOrNull(document, "amount"))),
                                ProtocolInstant::parse(reportText(memberOrNull(document, "occurred_at"))),
                                reportText(memberOrNull(document, "method_name"))});
        }
        return payments;
    };
    QCoro::Task<std::vector<ShiftCustomerPayment>> reading = storage_.read(std::move(job));
    co_return co_await std::move(reading);
}

}  // namespace tovera
