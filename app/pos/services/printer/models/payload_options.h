#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

// The option texts of a receipt or kitchen line.
namespace payload_options {

// From the back end: when "options" is a list, each text is taken unchanged
// and each map with a "name" gives that name as text; every other element is
// skipped.
QStringList read(const Json& line);

// The names of a line's selected options, in order.
template <typename Option> QStringList names(const QList<Option>& options)
{
    QStringList texts;
    texts.reserve(options.size());
    for (const Option& option : options) {
        texts.append(option.name);
    }
    return texts;
}

// The kitchen's forms. The kitchen makes what the docket says, so an option
// chosen more than once carries its count per unit of the item, written as
// the item line writes its quantity ("2x Butter Portion"); one chosen once is
// its name alone. The unit price of a receipt line already holds the options,
// so receipts keep the names above.
QString counted(const QString& name, qint64 count);

// As read, with a map's "qty" (any number, made an integer; 1 when missing)
// counted.
QStringList readCounted(const Json& line);

// As names, each counted by its member `count`.
template <typename Option> QStringList countedNames(const QList<Option>& options, qint64 Option::*count)
{
    QStringList texts;
    texts.reserve(options.size());
    for (const Option& option : options) {
        texts.append(counted(option.name, option.*count));
    }
    return texts;
}

} // namespace payload_options
