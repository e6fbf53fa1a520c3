#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace tovera {

class MainStorage;
class SqliteConnection;

// The shift that must be closed before the day may turn, as stored under
// "CLOSE_SHIFT_REQUIRED".
struct ShiftToClose {
    std::string businessDate;
    std::string from;
    std::string to;
};

// None while no shift waits to be closed. A stored row that is not an object
// of three texts fails.
std::optional<ShiftToClose> readShiftToClose(SqliteConnection& db);
QCoro::Task<std::optional<ShiftToClose>> readShiftToClose(MainStorage& storage);

}  // namespace tovera
