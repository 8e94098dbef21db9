#pragma once

#include "pos/presentation/screens/printers/role_assignment_controller.h"

#include <QWidget>

#include <optional>

class QComboBox;

// One printer choice of the roles tab: its field label over a drop-down of
// "None (Digital Only)" and the offered printers. It shows the choice it is
// given; picking an option emits `picked` with its number, none for "None".
class PrinterChoiceBox : public QWidget {
    Q_OBJECT

public:
    PrinterChoiceBox(const QString& label, const QString& objectName, QWidget* parent = nullptr);

    void setChoice(const PrinterChoice& choice);
    QComboBox* comboBox() const;

signals:
    void picked(std::optional<qint64> number);

private:
    void _fill(const PrinterChoice& choice);

    QComboBox* _box;
    std::optional<PrinterChoice> _shown;
};
