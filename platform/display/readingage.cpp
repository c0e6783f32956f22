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
const char* const kMarkName = "notCurrentMark";

// Covers its read-out while the reading it shows is not current.
class NotCurrentMark : public QWidget {
public:
    explicit NotCurrentMark(QWidget* readout) : QWidget(readout) {
        setObjectName(QString::fromLatin1(kMarkName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        readout->installEventFilter(this);
        setGeometry(readout->rect());
        hide();
    }
    qint64 tick = -1;
    bool tracking = false;
    void Judge() {
        const bool cover = tracking && !ReadingCurrent(tick);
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
        PaintNotCurrent(p, rect(), true);
    }
};

QVector<QPointer<NotCurrentMark>>& Marks() {
    static QVector<QPointer<NotCurrentMark>> marks;
    return marks;
}

void KeepJudging() {
    static QPointer<QTimer> timer;
    if (timer || !QCoreApplication::instance()) return;
    timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(kJudgeMs);
    QObject::connect(timer, &QTimer::timeout, [] { JudgeReadingAges(); });
    timer->start();
}

NotCurrentMark* MarkOf(const QWidget* w) {
    return w ? w->findChild<NotCurrentMark*>(QString::fromLatin1(kMarkName), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

bool ReadingCurrent(qint64 tick) { return tick >= 0 && common::TickCount() - tick <= kReadingCurrentMs; }

void ShowReadingTaken(QWidget* w, qint64 tick) {
    if (!w) return;
    NotCurrentMark* mark = MarkOf(w);
    if (!mark) {
        mark = new NotCurrentMark(w);
        Marks().append(mark);
        KeepJudging();
    }
    mark->tick = tick;
    mark->tracking = true;
    mark->Judge();
}

void ShowNoReading(QWidget* w) {
    if (NotCurrentMark* mark = MarkOf(w)) {
        mark->tracking = false;
        mark->Judge();
    }
}

bool ShownNotCurrent(const QWidget* w) {
    const NotCurrentMark* mark = MarkOf(w);
    return mark && !mark->isHidden();
}

void JudgeReadingAges() {
    auto& marks = Marks();
    marks.erase(std::remove_if(marks.begin(), marks.end(), [](const QPointer<NotCurrentMark>& m) { return m.isNull(); }),
                marks.end());
    for (const QPointer<NotCurrentMark>& m : marks) m->Judge();
}

void PaintNotCurrent(QPainter& p, const QRectF& r, bool dash) {
    p.save();
    p.fillRect(r, QColor(96, 96, 96));
    p.fillRect(r, QBrush(QColor(176, 176, 176), Qt::BDiagPattern));
    if (dash) {
        // A bar across the middle, where the number stood.
        const double w = std::max(4.0, r.width() * 0.4), h = std::clamp(r.height() * 0.08, 2.0, 6.0);
        p.fillRect(QRectF(r.center().x() - w / 2, r.center().y() - h / 2, w, h), QColor(235, 235, 235));
    }
    p.restore();
}

}  // namespace display
