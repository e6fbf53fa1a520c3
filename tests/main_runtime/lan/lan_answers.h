#pragma once

#include <QCoro/QCoroTask>

#include <string>

#include "main_runtime/lan/lan_problem.h"
#include "support/run_task.h"

namespace tovera::test {

// What a LAN call came to: "200", or the refusal's "<status> <code>".
template <typename T>
std::string lanOutcome(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
        return "200";
    } catch (const LanProblem& refused) {
        return std::to_string(refused.status()) + " " + refused.code();
    }
}

}  // namespace tovera::test
