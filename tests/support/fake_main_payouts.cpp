/*
 * Serves one branch's management payouts from a list in memory, filtered by the instant in the
 * request's query. The handler sits in front of the cloud's earlier one, passes other routes on,
 * and checks the bearer token before anything is counted or answered.
 */
#include "support/fake_main_payouts.h"

#include <QUrl>
#include <QUrlQuery>

#include <utility>

#include "protocol/core/exact_values.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {

FakeAnswer mainPayoutPage(const RecordedRequest& request, const std::vector<Json>& payouts) {
    const QUrlQuery query(QUrl(QString::fromStdString(request.target)).query());
    const std::string since = query.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded).toStdString();
    std::optional<ProtocolInstant> from;
    try {
        // Parsing throws on text that is no instant; catching it here turns the bad request into a
        // 400 instead of letting the exception leave the cloud's handler.
        from = ProtocolInstant::parse(since);
    } catch (const std::exception&) {
        return FakeAnswer::problem(400, "VALIDATION_FAILED", "since must be an instant");
    }
    Json items = Json::array();
    for (const Json& payout : payouts) {
        // The bound is inclusive and compares instants, not text: with since at 10:00, payouts of
        // 09:59, 10:00 and 10:01 yield the last two.
        if (ProtocolInstant::parse(payout.at("submitted_at").get<std::string>()).compareTo(*from) >= 0) {
            items.push_back(payout);
        }
    }
    return FakeAnswer::json(200, WireJson::javascript(Json{{"items", items}, {"next", nullptr}}));
}

FakeMainPayouts::FakeMainPayouts(FakeCloud& cloud, MainStoreScope scope, std::string token)
    : cloud_(cloud),
      path_("/api/v1/pos/branches/" + scope.branchId() + "/management-payouts"),
      token_(std::move(token)),
      next_(cloud.handler()) {
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

FakeMainPayouts::~FakeMainPayouts() { cloud_.handleWith(next_); }

void FakeMainPayouts::draw(std::string id, std::string amount, std::string submittedAt, std::string userName,
                           std::optional<std::string> reason) {
    Json row{{"id", std::move(id)}, {"amount", std::move(amount)}, {"submitted_at", std::move(submittedAt)},
             {"user_name", std::move(userName)}};
    // The member is present in each row, as null when no reason was given.
    row["reason"] = reason ? Json(*reason) : Json();
    payouts_.push_back(std::move(row));
}

std::optional<FakeAnswer> FakeMainPayouts::handle(const RecordedRequest& request) {
    if (request.path() != path_ || request.method != "GET") return next_ ? next_(request) : std::nullopt;
    if (std::optional<FakeAnswer> refused = FakeAnswer::refusedBearer(request, token_)) return refused;
    // Counted after the token check, so a scripted refusal counts as a list but a rejected token
    // does not.
    ++lists_;
    if (refusal_) return std::exchange(refusal_, std::nullopt);
    return mainPayoutPage(request, payouts_);
}

}  // namespace tovera::test
