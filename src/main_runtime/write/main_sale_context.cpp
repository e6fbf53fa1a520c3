/*
 * Validates while the members are initialised, so an empty actor throws before any context exists,
 * and both ids and both dates go through a check too.
 */
#include "main_runtime/write/main_sale_context.h"

#include "protocol/core/business_days.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {

namespace {

std::string requireActor(std::string actor) {
    if (actor.empty()) throw FormatException("Authenticated actor required");
    return actor;
}

std::string requireUuid(std::string id) {
    requireUuidId(id);
    return id;
}

}  // namespace

// The date check is written with its namespace because the parameter calendarDate hides the
// function of that name here.
MainSaleContext::MainSaleContext(std::string actor, std::string terminalId, std::string businessDate,
                                 std::string openingId, std::string calendarDate, ProtocolInstant at)
    : actor_(requireActor(std::move(actor))),
      terminalId_(requireUuid(std::move(terminalId))),
      businessDate_(tovera::calendarDate(businessDate)),
      openingId_(requireUuid(std::move(openingId))),
      calendarDate_(tovera::calendarDate(calendarDate)),
      at_(std::move(at)) {}

}  // namespace tovera
