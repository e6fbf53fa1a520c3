/*
 * Keeps the joined JSON text of each choice block under the block's address, so lists that share
 * blocks share the writing. A list is made by first filling in the missing texts on pooled
 * threads, then joining the texts in block order.
 */
#include "main_runtime/lan/lan_choice_texts.h"

#include <QtConcurrent/QtConcurrent>

#include <QCoro/QCoroFuture>

#include "protocol/core/wire_json.h"

namespace tovera {

// An address alone proves nothing once its block is gone, so the weak pointer must still be live.
bool LanChoiceTexts::written(const Block& block) const {
    const auto found = texts_.find(block.get());
    return found != texts_.end() && !found->second.block.expired();
}

void LanChoiceTexts::forgetGone(const CounterChoices& choices) {
    if (texts_.size() <= 2 * choices.blocks().size()) return;
    std::erase_if(texts_, [](const auto& entry) { return entry.second.block.expired(); });
}

// Taken by value: the list keeps its blocks, and so the keys, alive while the coroutine is
// suspended.
QCoro::Task<void> LanChoiceTexts::write(CounterChoices choices) {
    forgetGone(choices);
    std::vector<Block> missing;
    for (const Block& block : choices.blocks()) {
        if (!written(block)) missing.push_back(block);
    }
    if (missing.empty()) co_return;
    // The blocks side by side on the pooled threads: tens of thousands of choices take a while.
    // Awaited here, never waited for on a pooled thread, which would hold the pool it waits on.
    QFuture<std::string> writing = QtConcurrent::mapped(missing, [](const Block& block) {
        std::string text;
        for (const CounterChoice& choice : *block) {
            if (!text.empty()) text += ',';
            text += WireJson::javascript(choice.toJson());
        }
        return text;
    });
    co_await qCoro(writing).waitForFinished();
    QList<std::string> texts = writing.results();
    // The mapped results come in the order of the input, so one index pairs block and text.
    for (std::size_t at = 0; at < missing.size(); ++at) {
        texts_.insert_or_assign(missing[at].get(), Written{missing[at], std::move(texts[static_cast<qsizetype>(at)])});
    }
}

QCoro::Task<std::string> LanChoiceTexts::listOf(CounterChoices choices) {
    QCoro::Task<void> writing = write(choices);
    co_await std::move(writing);
    // Two brackets, and a comma for each block: texts of 10 and 20 bytes reserve 34 for a list of
    // 33.
    std::size_t size = 2;
    for (const Block& block : choices.blocks()) size += texts_.at(block.get()).text.size() + 1;
    std::string list;
    list.reserve(size);
    list += '[';
    for (const Block& block : choices.blocks()) {
        if (list.size() > 1) list += ',';
        list += texts_.at(block.get()).text;
    }
    list += ']';
    co_return list;
}

}  // namespace tovera
