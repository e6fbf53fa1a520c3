#pragma once

#include <exception>
#include <optional>

#include "ui/tovera_language.h"

namespace tovera {

// The words of a failure of the computer under the Main (its disk, store,
// secure storage, another window, its clock), in both languages: what
// happened and what to do. None for any other failure.
std::optional<Words> mainStoreFailureWords(const std::exception_ptr& failure);

}  // namespace tovera
