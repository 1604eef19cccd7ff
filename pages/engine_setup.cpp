#include "pages/engine_setup.h"

#include <QByteArray>
#include <algorithm>

namespace tarvel::pages {

double pageTimeScale() {
    const QByteArray text = qgetenv("TARVEL_TIME_SCALE");
    bool ok = false;
    const double scale = text.toDouble(&ok);
    return ok && scale > 0.0 && scale <= 1.0 ? scale : 1.0;
}

int timerIntervalMs(const Clock& clock, Millis duration) {
    const auto micros = clock.scaled(duration).count();
    return static_cast<int>(std::max<long long>(1, (micros + 500) / 1000));
}

}  // namespace tarvel::pages
