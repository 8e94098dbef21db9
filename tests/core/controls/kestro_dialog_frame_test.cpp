#include "core/controls/kestro_dialog_frame.h"

#include "core/controls/controls_fixture.h"
#include "core/controls/kestro_chip.h"

#include <QVBoxLayout>

class KestroDialogFrameTest : public test::ControlsFixture { };

// Between its controls the panel is its own surface, whatever lies behind it:
// a dimmed screen must never show through a dialog.
TEST_F(KestroDialogFrameTest, ThePanelIsOpaqueBetweenItsControlsInBothThemes)
{
    for (const AppTheme& theme : {AppTheme::light(), AppTheme::dark()}) {
        applyTheme(theme);
        auto* frame = new KestroDialogFrame(&_window);
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(40);
        column->addWidget(new KestroChip(QStringLiteral("Rs. 500"), frame));
        column->addWidget(new KestroChip(QStringLiteral("Rs. 1,000"), frame));
        frame->setGeometry(20, 20, 300, 200);
        frame->show();
        const QColor between = pixel(frame, QPoint(150, 24 + 44 + 20));
        EXPECT_TRUE(isClose(between, theme.colors->surface)) << between.name().toStdString();
        delete frame;
    }
}
