#pragma once

#include <QDialog>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "platform/desktop/dialog_result.h"

namespace tovera {

// Opens a dialog that deletes itself on closing and yields what `read` takes
// from it when it is accepted, or none. The answer is read on acceptance, as
// the dialog may be gone by the time it has finished.
template <typename Answer, typename Dialog>
QCoro::Task<std::optional<Answer>> acceptedAnswer(Dialog* opened, std::function<std::optional<Answer>(Dialog&)> read) {
    QPointer<Dialog> dialog(opened);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto answer = std::make_shared<std::optional<Answer>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, answer, read] { *answer = read(*dialog); });
    dialog->open();
    const int result = co_await dialogResult(dialog);
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return *answer;
}

}  // namespace tovera
