#pragma once

#include <QByteArray>
#include <QStringList>

namespace e2e {

// The text lines a thermal printer would print from `job`, its control
// sequences (styles, feeds, cuts, pictures) left out.
QStringList printedLines(const QByteArray& job);

// Whether `job` pulses the cash drawer open.
bool kicksDrawer(const QByteArray& job);

} // namespace e2e
