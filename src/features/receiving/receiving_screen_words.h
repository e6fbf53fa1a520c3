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
// Why a new supplier was not added: the internet only when the service was not reached.
QString supplierNotAddedWords(const std::exception_ptr& failure);
// Why the page could not be read from Main; nothing was received.
QString readingFailedWords(const std::exception_ptr& failure);
// An earlier receipt's "sync_state" in words.
QString syncWords(const std::optional<std::string>& syncState);

}  // namespace receiving

}  // namespace tovera
