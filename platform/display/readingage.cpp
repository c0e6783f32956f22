/*
 * Greys out a read-out once the reading it shows has grown too old. ShowReadingTaken attaches a
 * hidden StaleMark child on first use and records the reading's tick; a single timer then judges
 * all the marks again and again, since age grows without any event. ShowNoReading stops the
 * tracking but keeps the mark for later use.
 */
#include "platform/display/readingage.h"

#include "common/clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <algorithm>

namespace display {
namespace {

constexpr int kJudgeMs = 100;
const char* const kMarkName = "staleMark";

// Covers its read-out while the reading it shows is stale.
class StaleMark : public QWidget {
public:
    // The read-out is the parent and so deletes the mark with itself. The event filter lets the
    // mark follow its size.
    explicit StaleMark(QWidget* readout) : QWidget(readout) {
        setObjectName(QString::fromLatin1(kMarkName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        readout->installEventFilter(this);
        setGeometry(readout->rect());
        hide();
    }
    qint64 tick = -1;
    bool tracking = false;
    void Judge() {
        const bool cover = tracking && !ReadingFresh(tick);
        // isHidden() is true while nothing is covered, so the two being unequal means the mark is
        // already as wanted: cover false with hidden true returns here. Unlike isVisible(), it
        // does not depend on the parent being shown.
        if (cover != isHidden()) return;
        if (cover) {
            setGeometry(parentWidget()->rect());
            // Over the read-out's own children.
            if (parentWidget()->children().constLast() != this) raise();
        }
        setVisible(cover);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parent() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PaintStale(p, rect(), true);
    }
};

QVector<QPointer<StaleMark>>& Marks() {
    static QVector<QPointer<StaleMark>> marks;
    return marks;
}

void KeepJudging() {
    static QPointer<QTimer> timer;
    // Without an application no timer starts, and the next new mark tries again. The application
    // owns the timer, and the QPointer turns null when it goes.
    if (timer || !QCoreApplication::instance()) return;
    timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(kJudgeMs);
    QObject::connect(timer, &QTimer::timeout, [] { JudgeReadingAges(); });
    timer->start();
}

StaleMark* MarkOf(const QWidget* w) {
    // StaleMark has no Q_OBJECT, so the name is what tells it from other child widgets. Searching
    // direct children only keeps a nested read-out's mark from being found.
    return w ? w->findChild<StaleMark*>(QString::fromLatin1(kMarkName), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

// A negative tick counts as no reading, and an age of exactly kFreshReadingMs is still fresh.
bool ReadingFresh(qint64 tick) { return tick >= 0 && common::TickCount() - tick <= kFreshReadingMs; }

void ShowReadingTaken(QWidget* w, qint64 tick) {
    if (!w) return;
    StaleMark* mark = MarkOf(w);
    if (!mark) {
        mark = new StaleMark(w);
        Marks().append(mark);
        KeepJudging();
    }
    mark->tick = tick;
    mark->tracking = true;
    // Judging at once uncovers a fresh reading without waiting for the timer.
    mark->Judge();
}

void ShowNoReading(QWidget* w) {
    if (StaleMark* mark = MarkOf(w)) {
        mark->tracking = false;
        mark->Judge();
    }
}

bool ShownStale(const QWidget* w) {
    const StaleMark* mark = MarkOf(w);
    return mark && !mark->isHidden();
}

void JudgeReadingAges() {
    auto& marks = Marks();
    // Marks deleted with their read-outs leave null pointers, which must go before the loop
    // dereferences them.
    marks.erase(std::remove_if(marks.begin(), marks.end(), [](const QPointer<StaleMark>& m) { return m.isNull(); }),
                marks.end());
    for (const QPointer<StaleMark>& m : marks) m->Judge();
}

void PaintStale(QPainter& p, const QRectF& r, bool dash) {
    p.save();
    p.fillRect(r, QColor(96, 96, 96));
    // The hatch leaves its gaps transparent, so the solid grey beneath is needed to hide the old
    // number.
    p.fillRect(r, QBrush(QColor(176, 176, 176), Qt::BDiagPattern));
    if (dash) {
        // A bar across the middle, where the number stood.
        const double w = std::max(4.0, r.width() * 0.4), h = std::clamp(r.height() * 0.08, 2.0, 6.0);
        p.fillRect(QRectF(r.center().x() - w / 2, r.center().y() - h / 2, w, h), QColor(235, 235, 235));
    }
    p.restore();
}

}  // namespace display
