#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

namespace test {

// A real X server of its own (Xvfb, no window manager, no compositor) on a
// free display, whose screen a test reads straight from the server's frame
// buffer and drives with the X test extension (xdotool), as a cashier's mouse
// and keyboard would.
class VirtualDisplay {
public:
    explicit VirtualDisplay(QSize size);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":<number>", for DISPLAY.
    QString name() const;
    QSize size() const;

    // The screen as the server holds it now, the pointer included.
    QImage grab() const;
    // The screen once two grabs in a row agree (what was asked for is drawn),
    // or the last grab after `timeoutMs`.
    QImage grabSettled(int timeoutMs = 5000) const;

    void click(QPoint position) const;
    void moveMouse(QPoint position) const;
    // Types `text` key by key.
    void type(const QString& text) const;

private:
    void _xdotool(const QStringList& arguments) const;

    QSize _size;
    QTemporaryDir _frameBufferFolder;
    QProcess _server;
    QString _name;
};

} // namespace test
