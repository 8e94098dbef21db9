/*
 * Checks that a drop-down and the rows of its opened list are at least 44 high in both themes.
 */
#include "core/controls/kestro_drop_down.h"

#include "core/controls/controls_fixture.h"

#include <QAbstractItemView>

class KestroDropDownTest : public test::ControlsFixture { };

TEST_F(KestroDropDownTest, OpenedEveryRowIsAFingerHighInEitherTheme)
{
    for (const AppTheme& theme : {AppTheme::light(), AppTheme::dark()}) {
        applyTheme(theme);
        auto* reasons = new KestroDropDown(&_window);
        reasons->addItems({QStringLiteral("Bank deposit"), QStringLiteral("Petty cash")});
        reasons->show();
        EXPECT_GE(reasons->sizeHint().height(), 44);

        // The rows are measured while the popup is open, when the list has been laid out.
        reasons->showPopup();
        const QAbstractItemView* list = reasons->view();
        for (int row = 0; row < reasons->count(); ++row) {
            EXPECT_GE(list->visualRect(list->model()->index(row, 0)).height(), 44)
                << reasons->itemText(row).toStdString();
        }
        reasons->hidePopup();
        // Each theme starts with a new drop-down, so nothing carries over from the previous round.
        delete reasons;
    }
}
