/*
 * Turns a dialog's finished or destroyed signal, whichever comes first, into the result the
 * awaiting coroutine resumes with.
 */
#include "platform/desktop/dialog_result.h"

#include <QDialog>
#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <memory>

namespace tovera {

QCoro::Task<int> dialogResult(QDialog* dialog) {
    auto promise = std::make_shared<QPromise<int>>();
    QFuture<int> result = promise->future();
    promise->start();
    const auto settle = [promise](int code) {
        // A dialog that finishes and is then deleted sends both signals; a promise takes one
        // result, so the later signal is dropped.
        if (promise->future().isFinished()) return;
        promise->addResult(code);
        promise->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog, settle);
    QObject::connect(dialog, &QObject::destroyed, [settle] { settle(QDialog::Rejected); });
    co_return co_await result;
}

void rejectWhenGone(QDialog* dialog, const QObject* asker) {
    QObject::connect(asker, &QObject::destroyed, dialog, &QDialog::reject);
}

}  // namespace tovera
