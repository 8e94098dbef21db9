#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QPointer>
#include <QWidget>

// The panel a dialog or sheet that is not a FluidModalContainer is drawn on
// (the manager PIN dialog, a printer failure, a picker): an opaque fill of the
// theme with a border of one, rounded; a sheet rounds only its top corners.
// The dialog derives from it and lays its content out on it.
class KestroDialogFrame : public QWidget {
    Q_OBJECT

public:
    struct Look {
        KestroColorRole fill = &KestroColorsExtension::surface;
        double radius = 16;
        // Only the top corners are rounded: the panel rises from the bottom edge.
        bool isSheet = false;
    };

    explicit KestroDialogFrame(QWidget* parent = nullptr);
    KestroDialogFrame(const Look& look, QWidget* parent);

    // A light band of tone across the top of the panel, down to the bottom of
    // header (a failure's danger header, say).
    void setHeaderBand(QWidget* header, KestroColorRole tone);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look _look;
    QPointer<QWidget> _bandHeader;
    KestroColorRole _bandTone = &KestroColorsExtension::danger;
};
