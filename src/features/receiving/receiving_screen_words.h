#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace tovera {

namespace receiving {

// What a refused receipt's failure means for the user: the second line of the
// failure notice, none when its message is none the screen knows.
std::optional<QString> failureWords(const std::exception_ptr& failure);
// An earlier receipt's "sync_state" in words.
QString syncWords(const std::optional<std::string>& syncState);

}  // namespace receiving

}  // namespace tovera
