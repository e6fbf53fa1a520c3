#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace tovera {

// While it lives, the context's window is covered by a barrier in the
// background colour at 60 % with a centred spinner ("busy-spinner"); the
// barrier takes every click and key, so nothing closes it but its end.
class SpinnerRoute {
public:
    explicit SpinnerRoute(QWidget* context);
    ~SpinnerRoute();
    SpinnerRoute(const SpinnerRoute&) = delete;
    SpinnerRoute& operator=(const SpinnerRoute&) = delete;

private:
    QPointer<QWidget> barrier_;
};

// The result of `work`, an operation already under way, or its failure, with
// the spinner shown until it ends either way.
template <typename T>
QCoro::Task<T> withSpinner(QWidget* context, QCoro::Task<T> work) {
    const SpinnerRoute route(context);
    co_return co_await std::move(work);
}

}  // namespace tovera
