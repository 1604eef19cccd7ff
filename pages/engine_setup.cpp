#include "pages/engine_setup.h"

#include <QByteArray>

namespace tarvel::pages {

double pageTimeScale() {
    const QByteArray text = qgetenv("TARVEL_TIME_SCALE");
    bool ok = false;
    const double scale = text.toDouble(&ok);
    return ok && scale > 0.0 && scale <= 1.0 ? scale : 1.0;
}

}  // namespace tarvel::pages
