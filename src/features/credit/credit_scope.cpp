/*
 * Takes the first currency that is neither missing nor empty, in branch order: none, "" and "SAR"
 * give "SAR".
 */
#include "features/credit/credit_scope.h"

#include "protocol/identity/user_identity.h"

namespace tovera {

QString creditCurrency(const std::vector<OwnerBranch>& branches) {
    for (const OwnerBranch& branch : branches) {
        const std::optional<std::string> currency = branch.currency();
        if (currency && !currency->empty()) return QString::fromStdString(*currency);
    }
    return QStringLiteral("EGP");
}

}  // namespace tovera
