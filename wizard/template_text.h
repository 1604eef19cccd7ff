#pragma once
#include <QString>
#include <QStringList>

namespace tarvel {

// Fills the printf-style placeholders of a control's template text (%s, %d, %u, %X, each
// taking the next argument as ready-made text; %% is a per-cent sign). Arguments are
// inserted as they are, never read as formats, so a '%' in a model name stays literal.
// A placeholder without an argument becomes empty.
QString fillTemplate(const QString& pattern, const QStringList& arguments);

}  // namespace tarvel
