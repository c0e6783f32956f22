#pragma once
// The navigation bar: groups of items shown as picture buttons with captions down the window's left
// edge. The program knows items by their captions only.
//
// By keys the bar is one stop of its window's Tab chain, and F10 reaches it from anywhere in the
// window: the focus lands on the item it was last on (or the first that acts) and shows there. The
// arrow keys, Home and End move among the items that act; Enter and Space act on the focused one. A
// click leaves the focus where it was.
#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QShortcut;
class QToolButton;
class QLabel;
class QVBoxLayout;

namespace display {

class GTGroupList : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool TestLock READ TestLock WRITE SetTestLock)
    Q_PROPERTY(bool EditLock READ EditLock WRITE SetEditLock)
public:
    explicit GTGroupList(QWidget* parent = nullptr);
    // The side of an item's picture, in pixels.
    static constexpr int kItemIconSize = 24;

    // The bar's colour setting and its switch, set by the program and kept.
    void SetColorSetting(uint32_t ole) { colorSetting_ = ole; }
    uint32_t ColorSetting() const { return colorSetting_; }
    void SetSwitch(bool on) { switch_ = on; }
    bool Switch() const { return switch_; }

    // Picture list, 1-based. Returns false (nothing added) when the file cannot be read. A picture's
    // corner colour is its background and shows the bar through it.
    bool AddPicture(const QString& path);
    int PictureCount() const { return pictures_.size(); }
    void ClearPictures() { pictures_.clear(); }

    // Groups and items.
    int GroupCount() const { return groups_.size(); }
    void RemoveGroup(int index);  // 0-based
    void AddGroup(const QString& caption, int number1 = 2, int number2 = 0);
    // Adds an item to the last group; picture is a 1-based index into the picture list.
    void AddItem(const QString& caption, int picture, int number);
    QStringList ItemCaptions() const;
    bool HasItem(const QString& caption) const;
    // The caption of the item whose button is w or holds it; empty for anything else.
    QString CaptionOf(const QWidget* w) const;

    // While a test runs only Pause and Stop are delivered, and what the pass lets through now.
    bool TestLock() const { return testLock_; }
    void SetTestLock(bool on);
    // The program's say on an item the test lock would hold back (empty: none passes).
    using LockPass = std::function<bool(const QString& caption)>;
    void SetLockPass(LockPass pass);
    // Set while an in-place list editor is open (and while a pause holds the test): only Stop is
    // delivered.
    bool EditLock() const { return editLock_; }
    void SetEditLock(bool on);

    // The program's say on each item: whether a click on it would act now. `clicking` is false when
    // the bar only shows it (the item is shown enabled when it would act), true when a click comes.
    // Empty: every item acts.
    using ItemGate = std::function<bool(const QString& caption, bool clicking)>;
    void SetItemGate(ItemGate gate);
    // Shows each item enabled or not as a click on it would act now.
    void RefreshEnabled() { UpdateEnabled(); }

    // An item that the pointer left while a box was in front shows as pointed at no longer (the box
    // took the pointer's leaving): only the item under the pointer now keeps that look.
    void ForgetPointer();

    // Delivers a click on the item with this caption as the user's click would. False when there is
    // no such item or the lock holds it back.
    bool ClickItem(const QString& caption);

    // The key that reaches the bar from anywhere in its window.
    static constexpr Qt::Key kReachKey = Qt::Key_F10;
    // A key that acts, from anywhere in the bar's window, as a click on the item would (one key an
    // item; a second call replaces the first).
    void SetItemKey(const QString& caption, const QKeySequence& key);
    // Puts the focus on the bar's current item (the one last focused, else the first that acts); false
    // when no item acts.
    bool FocusItems();

signals:
    void ItemClick(const QString& caption);
    void KeyUp(int keyCode, int shift);

protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QString caption;
        int picture = 0;
        int number = 0;
        QToolButton* button = nullptr;
    };
    struct Group {
        QString caption;
        QLabel* header = nullptr;
        QList<Item> items;
    };
    bool Deliverable(const QString& caption, bool clicking = false) const;
    void UpdateEnabled();
    // The item buttons in bar order.
    QList<QToolButton*> Buttons() const;
    // Makes `b` the item the keys come back to, and the bar's one Tab stop.
    void MakeCurrent(QToolButton* b);
    void SetTabStop(QToolButton* b);
    // Moves the focus by an arrow, Home or End from `from`; false for any other key.
    bool MoveFocus(QToolButton* from, int key);

    QVBoxLayout* layout_;
    QList<QIcon> pictures_;
    QList<Group> groups_;
    uint32_t colorSetting_ = 0;
    bool switch_ = false;
    bool testLock_ = false;
    bool editLock_ = false;
    ItemGate gate_;
    LockPass lockPass_;
    QString current_;  // the caption of the item the keys come back to
    QHash<QString, QShortcut*> itemKeys_;
};

}  // namespace display
