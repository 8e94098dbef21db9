#pragma once

#include <QLabel>
#include <QString>

#include <qcoro/qcorotask.h>

// The running version under the sign-in screens ("v2.4.0+57"): prefix and version
// text, centred, in the caption style and the muted colour. Until the version is
// known, and when it cannot be had, it shows nothing and takes no space.
class AppVersionText : public QLabel {
    Q_OBJECT

public:
    AppVersionText(QString prefix, QCoro::Task<QString> version, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    QCoro::Task<> _load(QCoro::Task<QString> version);

    QString _prefix;
};
