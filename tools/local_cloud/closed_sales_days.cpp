#include "local_cloud/closed_sales_days.h"

#include <map>
#include <utility>
#include <vector>

#include "local_cloud/uploaded_members.h"
#include "protocol/core/exact_values.h"
#include "support/fake_accounting_answers.h"

namespace tovera::local {
namespace {

// What one closed order brings to its day: the approved lines and the payments that went to the bank.
struct ClosedOrder {
    Json approval;
    BigInteger card = 0;
    std::string day;
};

// The share of the order a capture pays: a method's allocated share, else all it took.
BigInteger shareOf(const Json& capture) {
    const Json snapshot = memberOr(capture, "request_snapshot", Json::object());
    if (snapshot.contains("allocated_amount")) return test::memberUnits(snapshot, "allocated_amount");
    return test::memberUnits(capture, "amount");
}

// The branch takes cash and card: what was not paid in cash is card money, settled into the bank as the seeded days' is.
BigInteger cardPaid(const Json& payments) {
    BigInteger card = 0;
    for (const Json& capture : payments) {
        if (test::memberText(capture, "method") != "CASH") card += shareOf(capture);
    }
    return card;
}

std::map<std::string, ClosedOrder> closedOrders(const std::vector<OperationEnvelope>& envelopes) {
    std::map<std::string, ClosedOrder> orders;
    for (const OperationEnvelope& envelope : envelopes) {
        const Json payload = envelope.payload();
        const std::string& type = envelope.operation().operationType();
        if (type == "ORDER_APPROVAL") {
            orders[test::memberText(memberOr(payload, "order", Json::object()), "id")].approval = payload;
        } else if (type == "ORDER_PAYMENT") {
            orders[test::memberText(payload, "order_id")].card += cardPaid(memberOr(payload, "payments", Json::array()));
        } else if (type == "ORDER_CLOSURE") {
            orders[test::memberText(payload, "order_id")].day = test::memberText(payload, "business_date");
        }
    }
    return orders;
}

}  // namespace

ClosedSalesDays::ClosedSalesDays(const test::FakeBranchService& branch, test::SeededBackOffice& office,
                                 std::function<std::string(const std::string&)> productOf)
    : branch_(branch), office_(office), productOf_(std::move(productOf)) {}

void ClosedSalesDays::closeBefore(const std::string& opened) {
    struct Day {
        test::SalesDay sales;
        BigInteger total = 0;
        BigInteger card = 0;
    };
    std::map<std::string, Day> days;
    for (const auto& [orderId, order] : closedOrders(branch_.appliedEnvelopes())) {
        if (order.day.empty() || order.day >= opened || posted_.contains(order.day) || !order.approval.is_object()) continue;
        Day& day = days[order.day];
        day.sales.day = order.day;
        day.sales.orders += 1;
        day.total += test::memberUnits(memberOr(order.approval, "order", Json::object()), "grand_total");
        day.card += order.card;
        for (const Json& line : memberOr(order.approval, "lines", Json::array())) {
            // Whole sale units; a part of one counts as none.
            const int boxes = std::stoi("0" + test::memberText(line, "sale_quantity"));
            day.sales.boxes += boxes;
            day.sales.lines.push_back({productOf_(test::memberText(line, "branch_batch_stock_id")), boxes,
                                       moneyText(test::memberUnits(line, "line_total"))});
        }
    }
    for (auto& [date, day] : days) {
        day.sales.total = moneyText(day.total);
        office_.postClosedDay(day.sales, day.card);
        posted_.insert(date);
    }
}

}  // namespace tovera::local
