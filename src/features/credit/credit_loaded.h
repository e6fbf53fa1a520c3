#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <exception>
#include <memory>
#include <optional>

#include "features/accounting/common/loaded.h"
#include "features/credit/credit_parts.h"
#include "features/credit/credit_scope.h"

namespace tovera {

class CreditApi;

// A credit load through the scope's client: an error that is no accounting
// failure is logged under "credit_parts" and shown as the service's own
// problem ("INTERNAL_SERVER_ERROR").
[[noreturn]] void rethrowCreditFailure(std::exception_ptr error);
// The failure view of a credit page of `tab`: a branch-limited account sees
// the page frame around the every-branch panel; other failures the panel alone.
accounting::LoadedBody::FailureView creditFailureView(const CreditScope& scope, CreditTab tab);

// The load-then-show body of a credit page: a spinner until the first
// answer, the credit failure panel with "Try again", the built page under a
// busy line while it reloads; a late answer of an earlier load is dropped.
template <class T>
accounting::LoadedBody* creditLoaded(const CreditScope& scope, CreditTab tab,
                                     std::function<QCoro::Task<T>(CreditApi&)> load,
                                     std::function<QWidget*(const T&, accounting::LoadedBody::Reload)> build) {
    std::shared_ptr<CreditApi> api = scope.api;
    auto* body = accounting::loaded<T>(
        [api, load = std::move(load)]() -> QCoro::Task<T> {
            std::optional<T> value;
            try {
                QCoro::Task<T> running = load(*api);
                value = co_await std::move(running);
            } catch (...) {
                rethrowCreditFailure(std::current_exception());
            }
            co_return *std::move(value);
        },
        std::move(build));
    body->setFailureView(creditFailureView(scope, tab));
    return body;
}

}  // namespace tovera
