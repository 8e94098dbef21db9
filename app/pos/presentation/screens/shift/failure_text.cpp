/*
 * Turns an exception's UTF-8 message into text for the screen.
 */
#include "pos/presentation/screens/shift/failure_text.h"

QString failureText(const std::exception& error)
{
    return QString::fromUtf8(error.what()).remove(QStringLiteral("Exception: "));
}
