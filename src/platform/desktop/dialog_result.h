#pragma once

#include <QCoro/QCoroTask>

class QDialog;

namespace tovera {

// Completes with the dialog's result once it has finished, without a nested
// event loop; a dialog destroyed before it finished counts as rejected.
QCoro::Task<int> dialogResult(QDialog* dialog);

}  // namespace tovera
