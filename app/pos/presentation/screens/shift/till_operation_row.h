#pragma once

#include <QAbstractButton>
#include <QString>

// One operation of the till control centre: an icon, the title in bold, the
// subtitle under it and a chevron. A destructive row is drawn in the danger
// colour, border and tint included.
class TillOperationRow : public QAbstractButton {
    Q_OBJECT

public:
    TillOperationRow(QString title, QString subtitle, QString iconName, bool isDestructive, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _subtitle;
    QString _iconName;
    bool _isDestructive;
};
