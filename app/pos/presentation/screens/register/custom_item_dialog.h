#pragma once

#include "core/controls/kestro_dialog_frame.h"
#include "pos/presentation/screens/register/custom_item_form.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class KestroAsyncButton;
class KestroTextField;
class KestroStepper;
class ThemedLabel;

// "Add Custom Item": an open-price line typed by hand. Checked on confirm
// only; a fresh form at every opening.
class CustomItemDialog : public KestroDialogFrame {
    Q_OBJECT

public:
    static constexpr int maxWidth = 480;
    static constexpr int wideButtonFromWidth = 500;
    static constexpr int confirmWidth = 150;

    // `windowWidth` decides the confirm button's width.
    CustomItemDialog(int windowWidth, std::function<void(const CustomItemEntry&)> onAdd, QWidget* parent = nullptr);

    // True after a line was added, false when cancelled, none when dismissed
    // from outside (which adds nothing).
    static QCoro::Task<std::optional<bool>> show(QWidget* context, std::function<void(const CustomItemEntry&)> onAdd);

private:
    QWidget* _buildHeader();
    QWidget* _buildPresets();
    QWidget* _buildQuantity();
    QWidget* _buildButtons(int windowWidth);
    void _confirm();
    void _setQuantity(qint64 quantity);
    void _close(bool isAdded);

    std::function<void(const CustomItemEntry&)> _onAdd;
    KestroTextField* _title;
    KestroTextField* _price;
    KestroTextField* _note;
    KestroStepper* _quantityStepper;
    KestroAsyncButton* _add;
    qint64 _quantity = 1;
    bool _isBusy = false;
};
