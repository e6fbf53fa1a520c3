#pragma once

#include <QString>

#include <optional>
#include <string_view>

#include "ui/tovera_language.h"

namespace tovera {

struct AttentionItem;

// What fixes an attention item.
enum class AttentionFix { classify, monthly, invoice, reconcile, match, mapping, claim };

// What the user is told of one reason code, what fixes it and whether the
// item may be posted again or dismissed.
struct AttentionKind {
    Words title;
    Words whatToDo;
    std::optional<AttentionFix> fix;
    std::optional<Words> fixLabel;
    bool canRetry = true;
    bool canDismiss = true;

    // The row of the code, or "Needs a person" for any other code.
    static const AttentionKind& of(std::string_view code);
    // The route that fixes the item, or none when the kind has no fix.
    std::optional<QString> fixPathFor(const AttentionItem& item) const;
};

// The source document of an item in one line, in the language in force.
QString attentionDocument(const AttentionItem& item);
// The explanation under the document line, or none; amounts in `currency`.
std::optional<QString> attentionBasis(const AttentionItem& item, const QString& currency);

}  // namespace tovera
