#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

#include "ui/design/tv_text_style.h"
#include "ui/held_slot.h"

namespace tovera {

// The parts of a page that follow what is typed in its fields: the words under
// a field, a total, whether a button may be pressed. A keystroke draws only
// these again, in place, so the page and the field being typed stay as they are.
class TypedParts {
public:
    using Build = std::function<QWidget*()>;

    // A place in the page showing what `build` gives now and on each refresh;
    // hidden while it gives nothing.
    QWidget* add(Build build);
    // The same for the words under a field, a TextView: shown or not, they
    // keep the room of `lines` lines in `style`, so that words coming and
    // going never move the controls under them.
    QWidget* addWords(Build build, const TvTextStyle& style, int lines = 1);
    // Draws every part of the current build again.
    void refresh();
    // Forgets the parts of a build that is being replaced.
    void clear() { parts_.clear(); }

private:
    static void fill(HeldSlot& slot, const Build& build);

    std::vector<std::pair<QPointer<HeldSlot>, Build>> parts_;
};

}  // namespace tovera
