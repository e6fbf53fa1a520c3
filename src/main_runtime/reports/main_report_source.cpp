#include "main_runtime/reports/main_report_source.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "main_runtime/data/local_documents.h"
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
constexpr std::string_view kLocalOrder = "MAIN_LOCAL_ORDER";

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

std::string orderTypeOf(const Json& order) { return textOrNone(order, "order_type").value_or("PICK_UP"); }

// Payment method names by payment id: first those of the orders read, then,
// only when an id is not among them, those of every local receipt, read once
// on the first such id.
class PaymentNames {
public:
    PaymentNames(const std::vector<ReportOrder>& orders, std::function<std::vector<Json>()> localOrders)
        : localOrders_(std::move(localOrders)) {
        for (const ReportOrder& order : orders) {
            for (const ReportPayment& payment : order.payments) fromOrders_[payment.id] = payment.name;
        }
    }

    std::optional<std::string> of(const std::string& paymentId) {
        if (const auto found = fromOrders_.find(paymentId); found != fromOrders_.end()) return found->second;
        if (!fromReceipts_) readReceipts();
        if (const auto found = fromReceipts_->find(paymentId); found != fromReceipts_->end()) return found->second;
        return std::nullopt;
    }

private:
    void readReceipts() {
        fromReceipts_.emplace();
        for (const Json& document : localOrders_()) {
            const Json* receipt = findMember(document, "receipt");
            if (receipt == nullptr || !receipt->is_object()) continue;
            for (const Json& payment : listOrEmpty(*receipt, "payments")) {
                if (!payment.is_object()) continue;
                fromReceipts_->emplace(reportText(memberOrNull(payment, "id")),
                                       MainReportSource::methodOf(textOrNone(payment, "name"),
                                                                  reportText(memberOrNull(payment, "method"))));
            }
        }
    }

    std::unordered_map<std::string, std::string> fromOrders_;
    std::optional<std::unordered_map<std::string, std::string>> fromReceipts_;
    std::function<std::vector<Json>()> localOrders_;
};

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
                                                      const std::vector<ShiftPaymentShare>& payments) {
    ReportAmount paid = ReportAmount::zero();
    for (const ShiftPaymentShare& payment : payments) paid = paid + payment.amount;
    ReportAmount change = paid > grandTotal ? paid - grandTotal : ReportAmount::zero();
    std::vector<ReportPayment> shares;
    shares.reserve(payments.size());
    for (const ShiftPaymentShare& payment : payments) {
        if (payment.method != "CASH") {
            shares.push_back({payment.id, "Other payment", payment.amount, payment.at});
            continue;
        }
        const ReportAmount taken = std::min(payment.amount, change);
        change = change - taken;
        shares.push_back({payment.id, "Cash", payment.amount - taken, payment.at});
    }
    return shares;
}

std::optional<ProtocolInstant> MainReportSource::instant(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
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

ReportAmount MainReportSource::cost(const Json* allocations) {
    if (allocations == nullptr || !allocations->is_array() || allocations->empty()) return ReportAmount::zero();
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.reserve(allocations->size());
    for (const Json& allocation : *allocations) {
        pairs.emplace_back(reportText(memberOrNull(allocation, "base_unit_quantity")),
                           reportText(memberOrNull(allocation, "unit_cost_snapshot")));
    }
    return reportCents(sumProductsCents(pairs));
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
    std::unordered_set<std::string> seen;
    const auto add = [&](ReportOrder order) {
        if (seen.insert(order.id).second) orders.push_back(std::move(order));
    };

    for (const Json& document : documents(transaction, kLocalOrder)) {
        const Json* receipt = findMember(document, "receipt");
        if (!isReportStatus(memberOrNull(document, "status")) || receipt == nullptr || !receipt->is_object()) continue;
        const Json commercial = parseJsonText(stringField(document, "commercial"));
        const Json& order = objectField(commercial, "order");
        std::string businessDate = stringField(order, "business_date");
        std::string id = stringField(document, "order_id");
        if (businessDate < from || seen.contains(id)) continue;
        const ReportAmount grandTotal = amountOf(order, "grand_total");
        const Json& payments = listOrEmpty(*receipt, "payments");
        bool allShares = true;
        for (const Json& payment : payments) allShares = allShares && textMember(payment, "share") != nullptr;
        std::vector<ReportPayment> shares;
        if (allShares) {
            for (const Json& payment : payments) {
                shares.push_back({stringField(payment, "id"),
                                  methodOf(textOrNone(payment, "name"), reportText(memberOrNull(payment, "method"))),
                                  amountOf(payment, "share"), instant(memberOrNull(payment, "captured_at"))});
            }
        } else {
            std::vector<ShiftPaymentShare> inputs;
            for (const Json& payment : payments) {
                inputs.push_back({amountOf(payment, "amount"), instant(memberOrNull(payment, "captured_at")),
                                  stringField(payment, "id"), reportText(memberOrNull(payment, "method"))});
            }
            shares = sharesOf(grandTotal, inputs);
        }
        add({std::move(id), std::move(businessDate), orderTypeOf(order), grandTotal, amountOf(order, "tax_total"),
             amountOf(order, "discount_total"), cost(findMember(document, "allocations")), deliveryFeeOf(order),
             std::move(shares)});
    }

    for (const Json& document : documents(transaction, "POS_ORDER")) {
        const std::string* id = textMember(document, "id");
        if (id == nullptr || seen.contains(*id) || !isReportStatus(memberOrNull(document, "status"))) continue;
        std::string businessDate = stringField(document, "business_date");
        if (businessDate < from) continue;
        const ReportAmount grandTotal = amountOf(document, "grand_total");
        std::vector<ShiftPaymentShare> inputs;
        for (const Json& payment : listOrEmpty(document, "captured_payments")) {
            inputs.push_back({amountOf(payment, "amount"), instant(memberOrNull(payment, "captured_at")),
                              stringField(payment, "id"), reportText(memberOrNull(payment, "method"))});
        }
        add({*id, std::move(businessDate), orderTypeOf(document), grandTotal, amountOf(document, "tax_total"),
             amountOf(document, "discount_total"), cost(findMember(document, "allocations")),
             deliveryFeeOf(document), sharesOf(grandTotal, inputs)});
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
             ReportAmount::zero(), sharesOf(grandTotal, inputs)});
    }
    return orders;
}

std::vector<ReportRefund> MainReportSource::refundsIn(const StorageTransaction& transaction, const std::string& from,
                                                      const std::vector<ReportOrder>& orders) {
    PaymentNames names(orders, [&transaction] { return documents(transaction, kLocalOrder); });
    std::vector<ReportRefund> refunds;
    std::unordered_set<std::string> local;

    for (const Json& document : documents(transaction, "MAIN_LOCAL_PAID_RETURN")) {
        const Json payload = syncObject(stringField(document, "raw_payload"));
        const Json& intent = objectField(payload, "intent");
        std::string businessDate = stringField(intent, "business_date");
        std::string originalOrderId = stringField(document, "original_order_id");
        std::string returnId = stringField(document, "return_id");
        if (businessDate < from) continue;
        const ReportAmount amount = amountOf(document, "refund_amount");
        std::optional<ProtocolInstant> at = instant(isAbsentOrNull(document, "confirmed_at")
                                                        ? memberOrNull(payload, "confirmed_at")
                                                        : document.at("confirmed_at"));
        const Json* quote = findMember(payload, "quote");
        const ReportAmount deliveryFeeRefund =
            quote != nullptr && quote->is_object() ? amountOf(*quote, "delivery_fee_refund") : ReportAmount::zero();
        std::vector<ReportRefundLine> lines;
        const Json* split = findMember(intent, "refund_split");
        if (memberIs(intent, "refund_method", "ORDER_PAYMENTS") && split != nullptr && split->is_array()) {
            for (const Json& entry : *split) {
                lines.push_back({names.of(reportText(memberOrNull(entry, "payment_id"))).value_or("Other payment"),
                                 amountOf(entry, "amount")});
            }
        } else {
            lines.push_back({"Cash", amount});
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

QCoro::Task<std::vector<ReportOrder>> MainReportSource::orders(std::string from) const {
    auto job = [from](StorageTransaction& transaction) { return ordersIn(transaction, from); };
    QCoro::Task<std::vector<ReportOrder>> reading = storage_.read(std::move(job));
    co_return co_await std::move(reading);
}

QCoro::Task<std::vector<ReportRefund>> MainReportSource::refunds(std::string from,
                                                                 std::vector<ReportOrder> orders) const {
    auto job = [from, orders = std::move(orders)](StorageTransaction& transaction) {
        return refundsIn(transaction, from, orders);
    };
    QCoro::Task<std::vector<ReportRefund>> reading = storage_.read(std::move(job));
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
