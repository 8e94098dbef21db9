#pragma once

#include "pos/presentation/screens/shift/thermal_slip.h"

#include <QWidget>

class QVBoxLayout;

// A till report drawn as a narrow paper slip, as the thermal printer would:
// store heading, title, meta lines, the figures (or the back end's sections),
// signature lines and the footer. Display only.
class ThermalSlipPreview : public QWidget {
    Q_OBJECT

public:
    static constexpr int slipWidth = 340;

    explicit ThermalSlipPreview(const ThermalSlip& slip, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _buildHeading(const ThermalSlip& slip);
    QWidget* _buildMetaRow(const ThermalSlipMetaLine& line);
    QWidget* _buildRow(const ThermalSlipRow& row);
    QWidget* _buildDashedLine();
    void _buildFigures(const ThermalSlip& slip);
    QWidget* _buildSignatures();
    void _buildFooter(const ThermalSlip& slip);

    QVBoxLayout* _column;
};
