#pragma once
// The keyboard's ways to a page's menu, with the focus on one of its controls or inside one: the Menu
// key and Shift+F10 open the menu the right mouse button opens there. A text box (a line edit, a
// spin box, an editable list box, a text area) opens its own editing menu instead, as the right
// button does on it.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QEvent;
class QWidget;

namespace widgets {

// The menus of controls that come and go (a screen's items): each control watched as it is made,
// with what it holds then. `open` gets the control and the place of the focus in the control's
// coordinates: the current row of a list or tree, else the middle of the focused widget.
class MenuKeys : public QObject {
public:
    MenuKeys(QObject* owner, std::function<void(QWidget*, QPoint)> open);
    void Watch(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Follow(QWidget* w, QWidget* control);
    QHash<QObject*, QPointer<QWidget>> controlOf_;
    std::function<void(QWidget*, QPoint)> open_;
};

// The same for a page's fixed controls; lives as long as `owner`.
void OnMenuKeys(QObject* owner, const QList<QWidget*>& controls, std::function<void(QWidget*, QPoint)> open);

// Where a menu opened from the keyboard belongs on a widget, in its own coordinates.
QPoint MenuKeyPoint(QWidget* w);

}  // namespace widgets
