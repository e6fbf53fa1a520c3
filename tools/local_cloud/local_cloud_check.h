#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tovera::local {

class LocalCloud;

// What a new user does first, done by the window's controls: signs in with the
// console's credentials, installs the pharmacy, picks the fake printer, sells
// one scanned line for cash and finds the receipt's picture. `reached` is told
// "main" at the signed-in Main and "sale" at the paid sale. Answers the step
// that failed, or none.
std::optional<QString> checkFirstSale(LocalCloud& cloud, const std::function<void(const QString&)>& reached = {});

}  // namespace tovera::local
