#pragma once

#include <QAbstractButton>
#include <QString>

// A box that is ticked or not, with its label after it ("Restock"). The whole
// control, label included, takes the tap and is at least 44 × 44; a tap or
// Space toggles it and emits clicked() and toggled().
class KestroCheckBox : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int minimumSide = 44;

    explicit KestroCheckBox(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont _labelFont() const;
};
