#pragma once

#include <QCoro/QCoroTask>

class QDialog;

namespace tovera {

// Completes with the dialog's result once it has finished, without a nested
// event loop; a dialog destroyed before it finished counts as rejected.
QCoro::Task<int> dialogResult(QDialog* dialog);

// Rejects the dialog once `asker` is destroyed: a dialog opened over the window
// for one part of it does not outlive that part, nor keep the window from input.
void rejectWhenGone(QDialog* dialog, const QObject* asker);

}  // namespace tovera
