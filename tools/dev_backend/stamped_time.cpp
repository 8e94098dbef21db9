#include "dev_backend/stamped_time.h"

#include <QDateTime>

#include <utility>

namespace dev_backend::stamped_time {

namespace {

QString withLocalOffset(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace

// To the second: working out the local offset is the dear part, so the text
// of one second serves every record stamped in it (a batch creates hundreds).
QString now()
{
    thread_local qint64 shownSecond = -1;
    thread_local QString shown;
    const QDateTime current = QDateTime::currentDateTimeUtc();
    const qint64 second = current.toSecsSinceEpoch();
    if (second != shownSecond) {
        shown = withLocalOffset(current);
        shownSecond = second;
    }
    return shown;
}

std::optional<QString> sent(const Json& value)
{
    if (!value.is_string()) {
        return std::nullopt;
    }
    const QDateTime time = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
    return time.isValid() ? std::optional<QString>(withLocalOffset(time)) : std::nullopt;
}

QString sentOrNow(const Json& value)
{
    std::optional<QString> time = sent(value);
    return time ? std::move(*time) : now();
}

QString dayOf(const QString& time)
{
    return time.left(10);
}

} // namespace dev_backend::stamped_time
