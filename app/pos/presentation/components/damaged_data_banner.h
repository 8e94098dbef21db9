#pragma once

#include <QWidget>

// A full-width strip telling staff that the register's local data is damaged
// and that support must be called before the day is closed. It says so while
// shown and offers nothing to dismiss it.
class DamagedDataBanner : public QWidget {
    Q_OBJECT

public:
    static const QString message;

    explicit DamagedDataBanner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
