#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/counter/counter_choices.h"

namespace tovera {

// The view's choices as a till that holds those of an earlier answer is sent
// them. The view answer names the version of the Main's choices under
// "choices_version"; a till names the version it holds in the query of its
// next read. When the Main still knows that version, the answer names it
// under "choices_base", its "choices" hold only the choices the till lacks,
// and "choices_layout" tells where they and the held ones go. A till that
// names no version, or one the Main no longer knows, is sent every choice.
namespace lan_view_choices {

inline constexpr const char* kVersion = "choices_version";
inline constexpr const char* kBase = "choices_base";
inline constexpr const char* kLayout = "choices_layout";

// Consecutive choices of the new list: `count` held ones from `from` on, or,
// with `from` kSent, the next `count` choices of the answer.
struct Run {
    static constexpr std::int64_t kSent = -1;
    std::int64_t from = kSent;
    std::size_t count = 0;
    friend bool operator==(const Run&, const Run&) = default;
};

struct Changes {
    std::vector<Run> layout;
    std::vector<CounterChoice> sent;
};

// What makes `now` of `held`: runs of the held choices that stand unchanged,
// and the rest sent. A block `now` shares with `held` is a run unread; only
// the choices of the other blocks are compared.
Changes changesFrom(const CounterChoices& held, const CounterChoices& now);

// `held` with the changes laid over it: the very held list when the layout
// keeps all of it as it stands, and otherwise a list sharing every held
// block a run keeps whole. FormatException when the runs do not fit.
CounterChoices applied(const CounterChoices& held, const std::vector<Run>& layout, const CounterChoices& sent);

// [[from, count], ...]
Json layoutToJson(const std::vector<Run>& layout);
// FormatException "Expected choices layout" for anything but a list of such pairs.
std::vector<Run> layoutFromJson(const Json& layout);

}  // namespace lan_view_choices
}  // namespace tovera
