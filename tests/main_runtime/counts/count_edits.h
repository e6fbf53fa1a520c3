#pragma once

#include <QCoro/QCoroTask>

#include <string>

#include "main_runtime/runtime/main_runtime.h"

// The edits the count editor's crash test makes, shared by the test process
// and the child that makes them until it is killed.
namespace tovera::test {

// The request id of edit n: edit 1 imports the starting stock, every other one counts a line.
std::string countEditId(int n);

// Reads the active count and makes edit n at the version it read.
QCoro::Task<MainRuntimeSnapshot> performCountEdit(MainRuntime& runtime, int n);

}  // namespace tovera::test
