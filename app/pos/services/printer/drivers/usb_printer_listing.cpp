/*
 * Turns the text output of two print-service listings into one list of printers. Devices are read
 * first and queues second, and both steps share one set of taken addresses, so an address met
 * again is skipped and the first entry stays. Names come from the quoted text of a device line,
 * else from its URI, or from the queue name.
 */
#include "pos/services/printer/drivers/usb_printer_listing.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

static const QString directUsbPrefix = QStringLiteral("direct usb://");
static const QString usbScheme = QStringLiteral("usb://");
static const QString fallbackName = QStringLiteral("USB Thermal Printer");

static QStringList trimmedLines(const QString& output)
{
    QStringList lines;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        lines.append(line.trimmed());
    }
    return lines;
}

static QString uriOf(const QString& line)
{
    // The URI ends at the first blank or quote, so a quoted name later on the line stays out of
    // it.
    static const QRegularExpression uriPattern(QStringLiteral(R"re(direct\s+(usb://[^\s"]+))re"));
    const QRegularExpressionMatch match = uriPattern.match(line);
    if (match.hasMatch()) {
        return match.captured(1);
    }
    QString rest = line;
    return rest.remove(rest.indexOf(QStringLiteral("direct ")), 7).trimmed();
}

// A URI with blanks or a broken percent escape does not parse.
static bool isParseableUri(const QString& uri)
{
    static const QRegularExpression unparseable(QStringLiteral(R"(\s|%(?![0-9A-Fa-f]{2}))"));
    return uri.startsWith(usbScheme) && !uri.contains(unparseable);
}

// The device's host and path, as "<host> <path with blanks for slashes>". The
// host keeps its case, which QUrl would fold.
static QString nameFromUri(const QString& uri)
{
    if (!isParseableUri(uri)) {
        return fallbackName;
    }
    const QString afterScheme = uri.mid(usbScheme.size());
    const qsizetype queryStart = afterScheme.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    const QString hostAndPath = queryStart < 0 ? afterScheme : afterScheme.left(queryStart);
    const qsizetype pathStart = hostAndPath.indexOf(QLatin1Char('/'));
    const QString host = pathStart < 0 ? hostAndPath : hostAndPath.left(pathStart);
    const QString path = pathStart < 0 ? QString() : hostAndPath.mid(pathStart);
    const QString decodedHost = QUrl::fromPercentEncoding(host.toUtf8());
    // Decoding comes before the replacement, so an escaped slash (%2F) turns into a blank too.
    const QString decodedPath = QUrl::fromPercentEncoding(path.toUtf8()).replace(QLatin1Char('/'), QLatin1Char(' '));
    return (decodedHost + QLatin1Char(' ') + decodedPath.trimmed()).trimmed();
}

static QString nameOf(const QString& line, const QString& uri)
{
    static const QRegularExpression quoted(QStringLiteral(R"re("([^"]+)")re"));
    const QRegularExpressionMatch match = quoted.match(line);
    return match.hasMatch() ? match.captured(1) : nameFromUri(uri);
}

static void appendDevices(QList<ListedUsbPrinter>& printers, QSet<QString>& taken, const QString& output)
{
    for (const QString& line : trimmedLines(output)) {
        if (!line.startsWith(directUsbPrefix)) {
            continue;
        }
        const QString uri = uriOf(line);
        if (taken.contains(uri)) {
            continue;
        }
        taken.insert(uri);
        printers.append({.name = nameOf(line, uri), .queueName = uri, .deviceUri = uri, .isDirectUsb = true});
    }
}

static void appendQueues(QList<ListedUsbPrinter>& printers, QSet<QString>& taken, const QString& output)
{
    for (const QString& queue : trimmedLines(output.trimmed())) {
        if (queue.isEmpty() || taken.contains(queue)) {
            continue;
        }
        taken.insert(queue);
        // Just the display name changes: Front_Desk shows as "Front Desk", while queueName keeps
        // the underscore the print service knows it by.
        printers.append({.name = QString(queue).replace(QLatin1Char('_'), QLatin1Char(' ')), .queueName = queue});
    }
}

namespace UsbPrinterListing {

QList<ListedUsbPrinter> fromOutputs(const std::optional<QString>& deviceListing,
                                    const std::optional<QString>& queueListing)
{
    QList<ListedUsbPrinter> printers;
    QSet<QString> taken;
    if (deviceListing) {
        appendDevices(printers, taken, *deviceListing);
    }
    if (queueListing) {
        appendQueues(printers, taken, *queueListing);
    }
    return printers;
}

} // namespace UsbPrinterListing
