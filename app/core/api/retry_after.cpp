#include "core/api/retry_after.h"

#include <QRegularExpression>

namespace RetryAfter {

std::optional<QDateTime> until(const QString& value, const QDateTime& now)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString text = value.trimmed();
    QDateTime moment;
    if (digits.match(text).hasMatch()) {
        moment = now.addSecs(text.toLongLong());
    } else {
        // HTTP dates name their zone "GMT", which Qt's RFC 2822 reading takes
        // only as an offset.
        QString date = text;
        if (date.endsWith(QLatin1String(" GMT"))) {
            date.replace(date.size() - 3, 3, QStringLiteral("+0000"));
        }
        moment = QDateTime::fromString(date, Qt::RFC2822Date);
    }
    if (!moment.isValid() || moment <= now) {
        return std::nullopt;
    }
    return moment;
}

} // namespace RetryAfter
