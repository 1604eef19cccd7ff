#pragma once
#include <QWidget>
#include <map>

#include "wizard/dialog_template.h"
#include "wizard/dialog_units.h"

namespace tarvel {

// Builds a template's controls as children of `dialog`, in template order, each at its
// dialog-unit rectangle converted with `units`. Every control gets its objectName
// ("c<id>" or the template name) and an accessible name from its text. Returns the
// controls that have an id, by id.
std::map<int, QWidget*> buildControls(const DialogTemplate& dialogTemplate, QWidget& dialog,
                                      const DialogUnits& units);

}  // namespace tarvel
