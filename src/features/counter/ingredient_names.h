#pragma once

#include <QString>

namespace tovera {

// The text with the United States generic names of a few ingredients replaced
// by the names used in Egypt, in English (whole words, in the case form of the
// word) and in Arabic (anywhere, the longest names first).
QString egyptianIngredientNames(const QString& text);

}  // namespace tovera
