#pragma once

#include "core/controls/kestro_dialog_frame.h"
#include "pos/presentation/screens/orders/order_detail_panel_controller.h"

#include <qcoro/qcorotask.h>

#include <optional>

// "Active Cart Has Items": cancel, discard the cart, or park it, before a
// recall. A tap beside it closes it without a choice.
class RecallChoiceDialog : public KestroDialogFrame {
    Q_OBJECT

public:
    explicit RecallChoiceDialog(const QString& question, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<RecallChoice>> ask(QWidget* context, QString question);

private:
    void _choose(RecallChoice choice);
};
