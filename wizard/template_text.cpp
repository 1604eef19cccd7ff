#include "wizard/template_text.h"

namespace tarvel {

namespace {
bool isConversion(QChar c) {
    return c == 's' || c == 'd' || c == 'u' || c == 'X' || c == 'x';
}
}  // namespace

QString fillTemplate(const QString& pattern, const QStringList& arguments) {
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c != '%' || i + 1 >= pattern.size()) {
            result += c;
            continue;
        }
        const QChar conversion = pattern[i + 1];
        if (conversion == '%') {
            result += '%';
            ++i;
        } else if (isConversion(conversion)) {
            if (next < arguments.size()) result += arguments[next];
            ++next;
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

}  // namespace tarvel
