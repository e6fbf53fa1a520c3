#pragma once

#include <QCoro/QCoroTask>

#include <cstddef>
#include <exception>
#include <optional>
#include <string>

#include "features/journals/journal_document.h"
#include "protocol/core/json.h"
#include "protocol/core/problem_details.h"

namespace tovera {

// The index of the entry of `entries` kept under the request id (its
// "request_id", compared ignoring case); none when none is.
std::optional<std::size_t> requestIndex(const Json& entries, const std::string& requestId);
// Drops the entry kept under the request id; whether one was.
bool dropRequest(Json& entries, const std::string& requestId);

// One try of a kept request: the service's answer, or the failure, which
// settles the request too when the service refused it outright.
struct RequestTry {
    std::optional<Json> answer;
    std::exception_ptr failure;
    bool answered = false;
};

template <typename Request, typename Sender>
QCoro::Task<RequestTry> tryOnce(Request request, Sender sender) {
    RequestTry tried;
    try {
        QCoro::Task<Json> sending = sender(std::move(request));
        Json answer = co_await std::move(sending);
        tried.answer = std::move(answer);
        tried.answered = true;
    } catch (const ProblemFailure& refused) {
        tried.failure = std::current_exception();
        tried.answered = refusedOutright(refused.problem().status());
    } catch (...) {
        tried.failure = std::current_exception();
    }
    co_return tried;
}

}  // namespace tovera
