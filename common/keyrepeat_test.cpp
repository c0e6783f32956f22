// A held key's repeats, as the X server sends them (a release and a press with one time stamp) and
// Qt does not always mark them: the press is marked as the repeat it is, and a shortcut does not
// match it.
#include "common/keyrepeat.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Key {
    QEvent::Type type;
    int key;
    quint64 time;
};

// The presses and releases a widget is given: "P" a press, "p" a press marked as a repeat, "R" a
// release; "S" a shortcut's question that the marker took.
class Recorder : public QWidget {
public:
    QString seen;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress) seen += static_cast<QKeyEvent*>(e)->isAutoRepeat() ? u'p' : u'P';
        if (e->type() == QEvent::KeyRelease) seen += u'R';
        return QWidget::event(e);
    }
};

void Send(QObject* to, const Key& k, QString* seen = nullptr) {
    // The X key code as the scan code: Space's, and another key's.
    const quint32 scan = k.key == Qt::Key_Space ? 65 : 127;
    QKeyEvent e(k.type, k.key, Qt::NoModifier, scan, 0, 0, k.key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    e.setTimestamp(k.time);
    // As the shortcut map asks: taken when accepted.
    if (k.type == QEvent::ShortcutOverride) e.ignore();
    QApplication::sendEvent(to, &e);
    if (seen && k.type == QEvent::ShortcutOverride && e.isAccepted()) *seen += u'S';
}

constexpr auto P = QEvent::KeyPress;
constexpr auto R = QEvent::KeyRelease;
constexpr auto S = QEvent::ShortcutOverride;

}  // namespace

TEST(KeyRepeat, APressAtTheTimeOfItsKeysReleaseIsMarkedARepeat) {
    common::MarkKeyRepeats();
    const struct {
        const char* name;
        std::vector<Key> keys;
        const char* seen;
    } cases[] = {
        {"held: each release and press at one time", {{P, Qt::Key_Space, 10}, {R, Qt::Key_Space, 700}, {P, Qt::Key_Space, 700},
                                                      {R, Qt::Key_Space, 740}, {P, Qt::Key_Space, 740}, {R, Qt::Key_Space, 900}},
         "PRpRpR"},
        {"pressed again later", {{P, Qt::Key_Space, 10}, {R, Qt::Key_Space, 50}, {P, Qt::Key_Space, 60}}, "PRP"},
        {"another key at that time", {{R, Qt::Key_Space, 50}, {P, Qt::Key_Pause, 50}}, "RP"},
        {"no time stamp", {{R, Qt::Key_Space, 0}, {P, Qt::Key_Space, 0}}, "RP"},
        // A shortcut's question comes before the press: the repeat's is taken, so no shortcut matches.
        {"the shortcut's question", {{R, Qt::Key_Pause, 50}, {S, Qt::Key_Pause, 50}, {P, Qt::Key_Pause, 50},
                                     {S, Qt::Key_Pause, 90}, {P, Qt::Key_Pause, 90}},
         "RSpP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder w;
        for (const Key& k : c.keys) Send(&w, k, &w.seen);
        EXPECT_EQ(w.seen.toStdString(), c.seen);
    }
}

// Space held on a button clicks it once, not once for each repeat.
TEST(KeyRepeat, SpaceHeldOnAButtonClicksOnce) {
    common::MarkKeyRepeats();
    QPushButton button(QStringLiteral("Pause"));
    QSignalSpy clicks(&button, &QPushButton::clicked);
    for (const Key& k : std::vector<Key>{{P, Qt::Key_Space, 10}, {R, Qt::Key_Space, 700}, {P, Qt::Key_Space, 700},
                                         {R, Qt::Key_Space, 740}, {P, Qt::Key_Space, 740}, {R, Qt::Key_Space, 780},
                                         {P, Qt::Key_Space, 780}, {R, Qt::Key_Space, 900}})
        Send(&button, k);
    EXPECT_EQ(clicks.count(), 1);
}
