#pragma once

#include <QCoro/QCoroTask>

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "main_runtime/lan/lan_choice_texts.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "protocol/counter/counter_view.h"
#include "transport/lan_view_choices.h"

namespace tovera {

// The versions of the counter choices the Main has sent its tills: a till
// that holds the current, the one before, or the last one it was sent is
// sent only what differs, so a catalogue of tens of thousands of choices
// crosses the network once, and after a sale only the choices whose stock
// moved do, however many tills sell in turn.
class LanChoiceVersions {
public:
    // The current and the one before, for whoever holds them.
    static constexpr std::size_t kKept = 2;
    // The tills whose last version is kept besides, the latest readers: a
    // version shares every unchanged block with the others, so each costs
    // little more than the choices that moved.
    static constexpr std::size_t kReaders = 8;

    explicit LanChoiceVersions(IdMaker newId) : newId_(std::move(newId)) {}

    // The wire text of the view's answer for the till `reader` holding the
    // choices of the version `held`.
    QCoro::Task<std::string> answer(CounterView view, std::optional<std::string> held, std::string reader);
    // Writes the text of the choices ahead, so that a till sent every choice is sent them joined.
    QCoro::Task<void> writeAhead(CounterChoices choices);

private:
    struct Version {
        std::string tag;
        CounterChoices choices;
        // What makes these of another kept version, once worked out.
        std::optional<std::string> changedFrom;
        lan_view_choices::Changes changes;
    };

    // The version of the list, made current.
    Version& versionOf(const CounterChoices& choices);
    const Version* kept(const std::string& tag) const;
    // The reader holds `tag` now; versions neither recent nor held by a recent reader go.
    void sentTo(const std::string& reader, const std::string& tag);

    // The answer to a till sent every choice: the view with the written choices laid in.
    QCoro::Task<std::string> whole(CounterView view, std::string tag);

    IdMaker newId_;
    LanChoiceTexts texts_;
    std::deque<Version> versions_;  // the current first
    // The latest reader first, with the version it was last sent.
    std::deque<std::pair<std::string, std::string>> readers_;
};

}  // namespace tovera
