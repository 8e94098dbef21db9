#pragma once

#include "core/models/menu_item.h"

#include <QWidget>

#include <functional>

class KestroBadge;
class HorizontalScrollRow;
class UpsellRecommendationsNotifier;

// "PAIRS GREAT WITH": the suggestions under the ticket's lines, one chip each;
// nothing at all while there are none.
class UpsellAffinityBar : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(QWidget* context, const MenuItem& item)> openPicker;
        std::function<void(const MenuItem& item)> addItem;
        std::function<void()> viewAll;
    };

    UpsellAffinityBar(UpsellRecommendationsNotifier& suggestions, Actions actions, QWidget* parent = nullptr);

    // The ticket panel shows the bar only while the ticket has lines.
    void setAllowed(bool isAllowed);

private:
    void _render();
    void _add(const MenuItem& item);

    UpsellRecommendationsNotifier& _suggestions;
    Actions _actions;
    bool _isAllowed = true;
    KestroBadge* _count;
    HorizontalScrollRow* _chips;
};
