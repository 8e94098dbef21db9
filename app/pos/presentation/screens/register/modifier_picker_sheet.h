#pragma once

#include "pos/presentation/screens/register/modifier_selection.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class KestroStepper;
class KestroSegmentedChoice;
class KestroChip;
class Clock;
class KestroAsyncButton;
class KestroTextField;
class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class Route;
class ThemedLabel;

// The option picker of one menu item: groups in a sidebar (wide) or tabs
// (narrow), the active group's choices, the kitchen note, the quantity and
// "Add to Order". Nothing reaches the ticket before the confirmation.
class ModifierPickerSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int wideFromWidth = 600;
    static constexpr int twoColumnsFromWidth = 700;

    // `windowSize` is the window's, which decides the layout.
    ModifierPickerSheet(const MenuItem& item, const Clock& clock, QSize windowSize,
                        std::function<void(const ModifierChoice&)> onConfirm, QWidget* parent = nullptr);
    ~ModifierPickerSheet() override;

    ModifierSelection& selection() { return *_selection; }

    // Opens the picker over `context`'s window; completes when it closed.
    // `onConfirm` runs at most once, before the picker closes.
    static QCoro::Task<> show(QWidget* context, MenuItem item, const Clock& clock,
                              std::function<void(const ModifierChoice&)> onConfirm);
    // The route the picker shows in for its window: a centred panel on a wide
    // window, a sheet rising from the bottom on a narrow one. Takes ownership of `sheet`.
    static Route* routeFor(ModifierPickerSheet* sheet);

    QSize sizeHint() const override;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* _buildHeader();
    QWidget* _buildFooter();
    void _render();
    void _renderGroups();
    void _renderChoices();
    QWidget* _choiceCard(const MenuOption& group, const MenuOptionValue& value);
    QHBoxLayout* _choiceTexts(const MenuOptionValue& value, bool isSelected);
    QAbstractButton* _groupRow(const MenuOption& group, bool isActive);
    QAbstractButton* _groupTab(const MenuOption& group, bool isActive);
    void _confirmed(const ModifierChoice& choice);
    void _closeWith(bool isConfirmed);

    QSize _windowSize;
    bool _isWide;
    std::function<void(const ModifierChoice&)> _onConfirm;
    ModifierSelection* _selection;
    QWidget* _groupsHolder;
    QBoxLayout* _groups;
    QWidget* _choicesHolder;
    QVBoxLayout* _choices;
    QHBoxLayout* _body;
    KestroSegmentedChoice* _handedness;
    KestroChip* _autoAdvance;
    KestroTextField* _note;
    KestroStepper* _quantity;
    KestroAsyncButton* _confirm;
};
