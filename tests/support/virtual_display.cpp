/*
 * Runs an Xvfb process and reads its screen from the X window dump it keeps in a temporary folder.
 * The constructor returns only once the server has reported its display number, which the input
 * methods hand to xdotool as DISPLAY. A grab opens the dump afresh, finds the pixels through the
 * header and copies them out. Nothing tells the reader when a program has finished drawing, so
 * after input a test compares successive grabs through grabSettled.
 */
#include "support/virtual_display.h"

#include "support/hang_timeout.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <QtEndian>

#include <stdexcept>

namespace test {

namespace {

// The fields of an X window dump's header (all big-endian 32-bit words) that
// locate and describe the pixels that follow it.
struct DumpHeader {
    quint32 headerSize;
    quint32 width;
    quint32 height;
    quint32 byteOrder;
    quint32 bitsPerPixel;
    quint32 bytesPerLine;
    quint32 colourCount;
};

quint32 word(const uchar* data, int index)
{
    // Words are four bytes each, so index 5 reads bytes 20 to 23.
    return qFromBigEndian<quint32>(data + 4 * index);
}

DumpHeader headerOf(const uchar* data)
{
    // The braces fill DumpHeader by position, so these word indexes must stay in the order of its
    // fields.
    return {word(data, 0), word(data, 4), word(data, 5), word(data, 7), word(data, 11), word(data, 12), word(data, 19)};
}

} // namespace

VirtualDisplay::VirtualDisplay(QSize size)
    : _size(size)
{
    const QString screen = QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height());
    // The server picks a free display and writes its number on standard output;
    // it keeps the screen's pixels in a file of that folder.
    _server.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   screen, QStringLiteral("-fbdir"), _frameBufferFolder.path(), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
    // A wake-up may bring only part of the line, so the loop goes on until a newline is there;
    // "7\n" then becomes ":7". The wait yields false on a time-out or when the process has ended,
    // and the constructor throws.
    while (_server.waitForReadyRead(hangTimeoutMs)) {
        if (_server.canReadLine()) {
            _name = QLatin1Char(':') + QString::fromLatin1(_server.readLine()).trimmed();
            return;
        }
    }
    throw std::runtime_error("the virtual X server (Xvfb) did not start: "
                             + QString::fromLocal8Bit(_server.readAllStandardError()).toStdString());
}

VirtualDisplay::~VirtualDisplay()
{
    _server.terminate();
    // The server gets the chance to end by itself and is killed only when it has not done so in
    // time.
    if (!_server.waitForFinished(hangTimeoutMs)) {
        _server.kill();
        _server.waitForFinished(hangTimeoutMs);
    }
}

QString VirtualDisplay::name() const
{
    return _name;
}

QSize VirtualDisplay::size() const
{
    return _size;
}

QImage VirtualDisplay::grab() const
{
    QFile dump(_frameBufferFolder.filePath(QStringLiteral("Xvfb_screen0")));
    if (!dump.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the virtual X server's frame buffer cannot be read");
    }
    const QByteArray bytes = dump.readAll();
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const DumpHeader header = headerOf(data);
    // A 24-bit screen is held as 32 bits a pixel, blue first: Qt's RGB32 on
    // this (little-endian) machine.
    if (header.bitsPerPixel != 32 || header.byteOrder != 0) {
        throw std::runtime_error("the virtual X server's frame buffer is not 32-bit little-endian");
    }
    // The colour map lies between header and pixels, 12 bytes an entry: a 160-byte header with 256
    // entries puts the first pixel at 160 + 3072 = 3232.
    const qsizetype pixelsAt = header.headerSize + qsizetype(header.colourCount) * 12;
    const QImage view(data + pixelsAt, int(header.width), int(header.height), int(header.bytesPerLine),
                      QImage::Format_RGB32);
    // The view only points into `bytes`, which goes away on return, so the caller must get a deep
    // copy.
    return view.copy();
}

QImage VirtualDisplay::grabSettled(int timeoutMs) const
{
    QImage last = grab();
    // Only the pauses count towards the limit, not the time the grabs take: 250 allows three
    // pauses, and 0 returns the first grab at once.
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        QThread::msleep(100);
        QImage next = grab();
        if (next == last) {
            return next;
        }
        last = std::move(next);
    }
    return last;
}

void VirtualDisplay::click(QPoint position) const
{
    // Move and click go in one xdotool run, and --sync holds the click back until the pointer has
    // moved.
    _xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(position.x()),
              QString::number(position.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void VirtualDisplay::moveMouse(QPoint position) const
{
    _xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(position.x()),
              QString::number(position.y())});
}

void VirtualDisplay::type(const QString& text) const
{
    _xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void VirtualDisplay::_xdotool(const QStringList& arguments) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DISPLAY is set for the child process only, so the test's own environment stays as it is.
    environment.insert(QStringLiteral("DISPLAY"), _name);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(hangTimeoutMs) || tool.exitCode() != 0) {
        throw std::runtime_error("xdotool " + arguments.join(u' ').toStdString()
                                 + " failed: " + QString::fromLocal8Bit(tool.readAllStandardError()).toStdString());
    }
}

} // namespace test
