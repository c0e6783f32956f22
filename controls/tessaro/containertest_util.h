/*
 * Gives the container tests a record of what a container raised and a count of the markers it
 * shows. The log connects itself when it is built and appends from then on, so where a test
 * creates it decides which events it sees. Member announcements go to a list of their own, which
 * keeps the order of the events free of them.
 */
#pragma once
// Test helpers: an event log of a container's signals.
#include "controls/tessaro/containerdragsize.h"

#include <QStringList>

namespace tessaro_test {

// Records every event by name; pointer events as "Name(button,shift,x,y)" when detailed.
struct EventLog {
    QStringList events;
    QStringList changed;  // propertyChanged members
    bool detailed = false;

    // The connected lambdas hold this, so a log has to stay where it was built and outlive the
    // events it is to record; a copy would receive nothing.
    explicit EventLog(ContainerDragSize& c, bool detail = false) : detailed(detail) {
        auto pointer = [this](const char* name) {
            // The parameters are references because the signals pass them so; the log only reads
            // them. The detail flag is looked up at each event, so a test may switch it midway.
            return [this, name](short& b, short& s, float& x, float& y) {
                events << (detailed ? QStringLiteral("%1(%2,%3,%4,%5)").arg(QLatin1String(name)).arg(b).arg(s).arg(x).arg(y)
                                    : QString::fromLatin1(name));
            };
        };
        auto plain = [this](const char* name) { return [this, name] { events << QString::fromLatin1(name); }; };
        QObject::connect(&c, &ContainerDragSize::Resize, &c, plain("Resize"));
        QObject::connect(&c, &ContainerDragSize::ControlChanged, &c, plain("ControlChanged"));
        QObject::connect(&c, &ContainerDragSize::Click, &c, plain("Click"));
        QObject::connect(&c, &ContainerDragSize::DblClick, &c, plain("DblClick"));
        QObject::connect(&c, &ContainerDragSize::PicClick, &c, plain("PicClick"));
        QObject::connect(&c, &ContainerDragSize::PicDblClick, &c, plain("PicDblClick"));
        QObject::connect(&c, &ContainerDragSize::MouseDown, &c, pointer("MouseDown"));
        QObject::connect(&c, &ContainerDragSize::MouseMove, &c, pointer("MouseMove"));
        QObject::connect(&c, &ContainerDragSize::MouseUp, &c, pointer("MouseUp"));
        QObject::connect(&c, &ContainerDragSize::PicMouseDown, &c, pointer("PicMouseDown"));
        QObject::connect(&c, &ContainerDragSize::PicMouseMove, &c, pointer("PicMouseMove"));
        QObject::connect(&c, &ContainerDragSize::PicMouseUp, &c, pointer("PicMouseUp"));
        // Key events carry their arguments whether or not the log is detailed.
        QObject::connect(&c, &ContainerDragSize::KeyDown, &c,
                         [this](short& k, short& s) { events << QStringLiteral("KeyDown(%1,%2)").arg(k).arg(s); });
        QObject::connect(&c, &ContainerDragSize::KeyUp, &c,
                         [this](short& k, short& s) { events << QStringLiteral("KeyUp(%1,%2)").arg(k).arg(s); });
        QObject::connect(&c, &ContainerDragSize::KeyPress, &c,
                         [this](short& a) { events << QStringLiteral("KeyPress(%1)").arg(a); });
        QObject::connect(&c, &ContainerDragSize::propertyChanged, &c, [this](const QString& m) { changed << m; });
    }
    // The connections and the detail flag stay, so recording goes on at once.
    void Clear() {
        events.clear();
        changed.clear();
    }
};

// True when all eight markers are shown (false: all hidden); fails the test when they disagree.
inline int MarkersShown(const ContainerDragSize& c) {
    int shown = 0;
    // The count itself is returned, 8 with all shown and 0 with none, for the caller to compare.
    // isHidden is asked rather than isVisible, which would be false for every child of a parent
    // that is not on screen.
    for (int i = 0; i < tessaro::AnchorCount; ++i) shown += !c.AnchorBox(i)->isHidden();
    for (auto h : {tessaro::Handle::RMiddle, tessaro::Handle::BotMiddle, tessaro::Handle::RBotCorner})
        shown += !c.HandleBox(h)->isHidden();
    return shown;
}

}  // namespace tessaro_test
