#pragma once

#include "core/models/staff_user.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QScrollArea;

// The strip of staff avatars a member is picked from, in list order: initials in
// a round avatar (a shield on managers), the first name and the role below. The
// member whose id equals the selected one's is highlighted; a tap on a member
// calls the owner's action with it, the selected one too. An empty list shows
// three placeholders, the look while the list loads. Members are buttons: Tab
// reaches them and Space picks one.
class StaffAvatarSwitcher : public QWidget {
    Q_OBJECT

public:
    using SelectAction = std::function<void(const StaffUser& staff)>;

    static constexpr int fixedHeight = 98;

    StaffAvatarSwitcher(QList<StaffUser> staff, std::optional<StaffUser> selected, SelectAction onSelect,
                        QWidget* parent = nullptr);

    void setStaff(QList<StaffUser> staff);
    void setSelected(std::optional<StaffUser> selected);

    // The avatar's text: the first letters of the first two words, upper case;
    // one letter for a one-word name; "?" for an empty one. Runs of blanks count
    // as one.
    static QString initials(const QString& name);

private:
    void _rebuild();

    QList<StaffUser> _staff;
    std::optional<StaffUser> _selected;
    SelectAction _onSelect;
    QScrollArea* _scrollArea;
    QWidget* _row;
    QHBoxLayout* _rowLayout;
};
