#include "features/accounting/common/accounting_scope.h"

namespace tovera {

AccountingWorkspace::AccountingWorkspace(QString currency, Permissions can, QObject* parent)
    : QObject(parent), currency_(std::move(currency)), can_(std::move(can)) {}

}  // namespace tovera
