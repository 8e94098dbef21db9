/*
 * Lays out a grid of chips, one for each reason, and reports taps through a callback. A tap does
 * not move the highlight: the owner has to answer it with setSelected, which updates the stored
 * code and the chips together.
 */
#include "pos/presentation/screens/orders/reason_chips.h"

#include "core/controls/kestro_chip.h"

#include <QGridLayout>

namespace {

constexpr int chipsPerRow = 2;

} // namespace

ReasonChips::ReasonChips(const QList<ReasonChoice>& reasons, const QString& objectPrefix, KestroColorRole selectedColor,
                         std::function<void(const QString& code)> onSelected, QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (int index = 0; index < reasons.size(); ++index) {
        const ReasonChoice& reason = reasons.at(index);
        auto* chip = new KestroChip(reason.label, this);
        chip->setObjectName(objectPrefix + reason.code);
        chip->setTone(selectedColor);
        // Copied for the handler, which runs long after the caller's list of reasons may be gone.
        const QString code = reason.code;
        connect(chip, &KestroChip::clicked, this, [this, code, onSelected] {
            if (code != _selected) {
                onSelected(code);
            }
        });
        // Fills row by row: index 3 lands in row 1, column 1, and five reasons take three rows.
        grid->addWidget(chip, index / chipsPerRow, index % chipsPerRow);
        // Codes must be distinct, since a repeated one would replace the earlier chip here and
        // leave it out of the highlighting.
        _chips.insert(reason.code, chip);
    }
}

void ReasonChips::setSelected(const QString& code)
{
    if (code == _selected) {
        return;
    }
    _selected = code;
    for (auto chip = _chips.cbegin(); chip != _chips.cend(); ++chip) {
        chip.value()->setSelected(chip.key() == code);
    }
}
