#pragma once

#include <QCoro/QCoroTask>

#include <vector>

#include "protocol/core/json.h"
#include "protocol/core/members.h"

namespace tovera {

// An accounting answer read as one record.
template <class Record>
QCoro::Task<Record> answerRecord(QCoro::Task<Json> request) {
    const Json answer = co_await std::move(request);
    co_return Record::fromJson(answer);
}

// The answer's "items" as records: elements that are not objects are
// skipped, and "items" that is not a list fails the read.
template <class Record>
QCoro::Task<std::vector<Record>> answerItems(QCoro::Task<Json> request) {
    const Json answer = co_await std::move(request);
    co_return objectRecordsInList<Record>(answer, "items");
}

}  // namespace tovera
