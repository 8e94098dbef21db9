#pragma once

#include <QAbstractButton>

// A card the whole of which is one choice among several (a tender, a display
// scale, a station, a card terminal): the owner lays the card's content out
// on it and says which card is chosen; a tap emits clicked(). Chosen, the
// card takes a tint of the accent and an accent border 1.5 wide. With a radio
// mark, a circle before the content is filled with a check while chosen. At
// least 44 high; Tab reaches it and Space presses it.
class KestroChoiceCard : public QAbstractButton {
    Q_OBJECT

public:
    explicit KestroChoiceCard(QWidget* parent = nullptr);

    bool isChosen() const;
    void setChosen(bool isChosen);
    void setShowsRadio(bool showsRadio);

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool _showsRadio = false;
};
