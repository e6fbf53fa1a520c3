/*
 * Writes a sale context as JSON and reads one back from the "context" object of an action, under
 * the same six keys.
 */
#include "main_runtime/counter/counter_sale_context.h"

#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {

Json saleContextToJson(const MainSaleContext& context) {
    return Json{{"actor_key", context.actor()},     {"origin", context.terminalId()},
                {"at", context.at().text()},        {"date", context.businessDate()},
                {"opening", context.openingId()},   {"calendar", context.calendarDate()}};
}

MainSaleContext saleContextFromJson(const Json& action) {
    const Json& context = objectField(action, "context");
    std::string actor = stringField(context, "actor_key");
    if (actor.empty()) throw FormatException("Expected string actor_key");
    std::string origin = uuidField(context, "origin");
    const std::string at = stringField(context, "at");
    std::string date = stringField(context, "date");
    std::string opening = uuidField(context, "opening");
    std::string calendar = stringField(context, "calendar");
    // The instant is parsed only here, after the other fields were read, so a missing field is
    // reported before an unreadable time. The constructor's order differs from that of the keys.
    return MainSaleContext(std::move(actor), std::move(origin), std::move(date), std::move(opening),
                           std::move(calendar), ProtocolInstant::parse(at));
}

}  // namespace tovera
