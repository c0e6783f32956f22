#pragma once
// The screen designer: selecting items, dragging them, sizing them with their container's handles,
// moving and sizing the marked one with the arrow keys, the item context menu and the screen file
// menu, cut, copy, paste, delete, border style, lock and the properties entry; on the cycle page, pressing and double-clicking push buttons and toggles.
#include "screens/additem.h"
#include "screens/screencommands.h"
#include "screens/screenitems.h"
#include "screens/screenstate.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QMenu;
class QAction;
namespace widgets {
class MenuKeys;
}

namespace screens {

class Designer : public QObject {
    Q_OBJECT
public:
    Designer(ScreenState& state, ScreenItems& items, ScreenCommands& commands, ItemAdder& adder, PasteState& paste,
             QObject* parent = nullptr);
    ~Designer() override;

    // Which page is on show: the screen-setup page (design surface) or the cycle page.
    void SetPageTests(std::function<bool()> designShown, std::function<bool()> cycleShown) {
        designShown_ = std::move(designShown);
        cycleShown_ = std::move(cycleShown);
    }
    // The keys the designer passes on (Esc stops a test), the tool box's read-outs and visibility.
    void SetFormKeyHandler(std::function<void(int, int)> f) { formKeyHandler_ = std::move(f); }
    void SetReadOut(std::function<void(const ContainerDragSize&)> f) { readOut_ = std::move(f); }
    void SetToolBoxShown(std::function<void(bool)> f) { toolBoxShown_ = std::move(f); }
    // The left edge of the screen's pane in the main window (the navigation bar's Left + Width + 30).
    void SetMenuOffset(std::function<int()> f) { menuOffset_ = std::move(f); }
    // The strip chart's scale labels step on a double-click.
    void SetScaleStepper(std::function<void(int, int)> f) { stepScale_ = std::move(f); }

    // Mouse on an item, in the pressed widget's own twips (a display element, or the container's
    // frame or picture); Button and Shift as the classic bits.
    void MouseDown(QWidget* ctrl, int button, int shift, float x, float y);
    void MouseMove(QWidget* ctrl, int button, int shift, float x, float y);
    void MouseUp(QWidget* ctrl, int button, int shift, float x, float y);
    void KeyDown(int keyCode, int shift);
    // A right click releases the menu: with an item the context menu, without one the file menu.
    void CheckPopUpMenu(int button, int shift, float x, float y, QWidget* newControl);
    // The Menu key or Shift+F10 on the design page: the item's menu on an item (or the marked one),
    // else the file menu; `at` in the control's pixels.
    void MenuFromKeyboard(QWidget* control, QPoint at);

    // The context menu's commands on the selected item.
    void Cut();
    void Copy();
    void Paste();
    // A kind taken from the tool box by keys: added as a drop by the surface's top-left corner, in the
    // free place nearest it, and marked with the keys on it.
    void AddFromToolBox(const QString& kind);
    // The keys back on the design page: on the marked item, else on the surface.
    void FocusDesign();
    void Delete();
    void ToggleLock();
    void SetBorder(int appearance);
    void Properties();
    bool CanCopyControl() const;
    bool CanDeleteControl() const { return CanCopyControl(); }
    void ClearAllContainerFocus();
    // Removes every container's mark and forgets the selection (a screen rebuilt).
    void Forget() { selected_ = nullptr; }

    QWidget* SelectedControl() const { return selected_; }
    QMenu* ContextMenu() const { return contextMenu_; }
    QMenu* FileMenu() const { return fileMenu_; }
    // Where the last menu was opened, in the main window's twips.
    QPointF LastMenuPosition() const { return lastMenuAt_; }
    QString EditControlType() const { return editType_; }
    int EditControlIndex() const { return editIndex_; }

signals:
    // The properties dialog of an item is asked for (kind text, container index).
    void propertiesRequested(const QString& kind, int index);
    // A screen file menu command: 0 New, 1 Open, 3 Save, 4 Save As, 7 Print Setup, 11 Exit.
    void fileCommand(int index);
    // F6 on the design page: the keys to the tool box.
    void toolBoxAsked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Attach(int index, ContainerDragSize* box);
    void AttachElement(QWidget* element);
    ContainerDragSize* ContainerOf(QWidget* ctrl) const;
    ContainerDragSize* SelectedContainer() const;
    bool DesignShown() const { return designShown_ && designShown_(); }
    bool CycleShown() const { return cycleShown_ && cycleShown_(); }
    void ReadOut(QWidget* ctrl);
    void Release(QWidget* ctrl, int button, int shift, float x, float y);
    void SwitchPress(ContainerDragSize* box, int button, bool down);
    void SwitchDoubleClick(ContainerDragSize* box);
    const records::ControlInfo* LiveRecord(ContainerDragSize* box) const;
    void BuildMenus();
    // The arrow keys on the marked item: a move, with Shift a new size.
    void MoveOrSizeByKey(int keyCode, int shift);
    // Cut and Copy: the item's kind and index, and the item itself as it is now.
    void TakeCopy(ContainerDragSize* box);

    ScreenState& state_;
    ScreenItems& items_;
    ScreenCommands& commands_;
    ItemAdder& adder_;
    PasteState& paste_;
    QPointer<QWidget> selected_;
    bool dragging_ = false;
    float downX_ = 0, downY_ = 0;
    QString editType_;
    int editIndex_ = 0;
    QPointF lastMenuAt_;
    std::function<bool()> designShown_, cycleShown_;
    std::function<void(int, int)> formKeyHandler_;
    std::function<void(const ContainerDragSize&)> readOut_;
    std::function<void(bool)> toolBoxShown_;
    std::function<int()> menuOffset_;
    std::function<void(int, int)> stepScale_;
    widgets::MenuKeys* menuKeys_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QMenu* borderMenu_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QAction* pasteAction_ = nullptr;
    QAction* lockAction_ = nullptr;
    QAction* filePasteAction_ = nullptr;
    std::array<QAction*, 3> borderActions_{};
};

}  // namespace screens
