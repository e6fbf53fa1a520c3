#pragma once

#include <QCoro/QCoroTask>

#include <deque>
#include <optional>
#include <string>

#include "main_runtime/lan/lan_choice_texts.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "protocol/counter/counter_view.h"
#include "transport/lan_view_choices.h"

namespace tovera {

// The versions of the counter choices the Main has sent its tills: a till
// that holds the current or the one before is sent only what differs, so a
// catalogue of tens of thousands of choices crosses the network once, and
// after a sale only the choices whose stock moved do.
class LanChoiceVersions {
public:
    // Each a whole list of choices kept alive; a till further behind is sent every choice.
    static constexpr std::size_t kKept = 2;

    explicit LanChoiceVersions(IdMaker newId) : newId_(std::move(newId)) {}

    // The wire text of the view's answer for a till holding the choices of the version `held`.
    QCoro::Task<std::string> answer(CounterView view, std::optional<std::string> held);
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

    // The answer to a till sent every choice: the view with the written choices laid in.
    QCoro::Task<std::string> whole(CounterView view, std::string tag);

    IdMaker newId_;
    LanChoiceTexts texts_;
    std::deque<Version> versions_;  // the current first
};

}  // namespace tovera
