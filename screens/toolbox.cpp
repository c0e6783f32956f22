/*
 * Shows the item kinds as pictures and turns a mouse drag or a key on one of them into a request
 * for an item of that kind. The pictures are plain labels whose events reach the window through
 * eventFilter: a mouse press starts a drag carrying the kind text, and keys go to PictureKey. The
 * box adds no item itself; it emits signals, or leaves the drop to whichever widget accepts its
 * mime type. The kPictures table fixes the place, kind text and walking order of the pictures. On
 * closing, the window reports its position so that its owner can restore it.
 */
#include "screens/toolbox.h"

#include "screens/itemsetup.h"
#include "screens/screenitems.h"

#include "common/clock.h"
#include "common/olecolor.h"
#include "common/operation.h"
#include "common/vbtext.h"
#include "controls/tessaro/containerdragsize.h"
#include "records/controlinfo.h"

#include "core/toolplacement.h"
#include "widgets/windowkeys.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace screens {

namespace {
using common::Px;

struct PictureRow {
    // The slot in pictures_, which is not the row's place in the table: StripChart is second in
    // the table but sits in slot 13.
    int index;
    int left, top;  // twips
    const char* tag;
    const char* tip;
};
// Rows stand as they appear on the box, three to a line and 555 twips apart, and PictureKey
// reckons its steps from that order. Moving a row changes the arrow keys' path; each index from 0
// to 14 must occur once, or a slot of pictures_ stays null.
const PictureRow kPictures[frmToolBox::kKinds] = {
    {0, 45, 45, "Label", "Label"},
    {13, 600, 45, "StripChart", "Strip Chart"},
    {14, 1155, 45, "RPM Graph", "RPM Graph"},
    {4, 45, 600, "Text", "Text"},
    {1, 600, 600, "LCD", "LCD"},
    {2, 1155, 600, "LED", "LED"},
    {6, 45, 1155, "Prog1", "Flood Progress Bar"},
    {7, 600, 1155, "Prog2", "Volume Progress Bar"},
    {5, 1155, 1155, "Prog3", "Segmented Progress Bar"},
    {10, 45, 1710, "PilotLight3D", "3D Pilot Light"},
    {8, 600, 1710, "PilotLight", "Pilot Light"},
    {9, 1155, 1710, "PilotLightSql", "Square Pilot Light"},
    {12, 45, 2265, "Toggle", "Toggle Switch"},
    {11, 600, 2265, "PushButton", "3D Push Button"},
    {3, 1155, 2265, "Car", "Car Gauge"},
};

// A small picture of the kind: the kind's own element drawn small, or its first state picture.
QPixmap Icon(const QString& tag, const ScreenEnv& env) {
    // The label's 510 twips less 4 pixels: at 96 dots per inch 34 - 4 = 30 pixels a side, which
    // leaves 2 free on each edge.
    const QSize size(Px(510) - 4, Px(510) - 4);
    const records::ControlKind kind = records::KindOf(tag);
    QPixmap pm(size);
    pm.fill(Qt::white);
    if (records::HasDisplayElement(kind)) {
        // The element lives on a throwaway state and host, so the real screen is not touched. The
        // host is declared before the items and therefore outlives them.
        ScreenState state;
        QWidget host;
        ScreenItems items(state, &host, &host);
        QWidget* w = items.LoadElement(kind, 1);
        // If no element could be made, the white picture from above is returned.
        if (w) {
            // Drawn at twice the picture's size, or wider where its content needs it ("10000" of a
            // label), and scaled down whole into the middle of the picture.
            const int side = std::max(60, size.width() * 2);
            const QSize hint = w->sizeHint();
            constexpr int kMargin = 6;  // keeps the last glyph off the picture's edge
            // With a 30 pixel picture, side is 60. A label hinting 84 by 20 is sized 90 by 60,
            // scaled to 30 by 20 and drawn 5 pixels down, so it is centred with its proportions
            // kept.
            w->resize(std::max(side, hint.width() + kMargin), std::max(side, hint.height()));
            // grab renders the widget without its ever being shown.
            const QPixmap big = w->grab();
            const QPixmap small = big.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QPainter painter(&pm);
            painter.drawPixmap((size.width() - small.width()) / 2, (size.height() - small.height()) / 2, small);
        }
    } else {
        // The last name serves whatever kind is not tested above it, so a new kind without an
        // element needs its own line here.
        const char* first = kind == records::ControlKind::Toggle        ? "ToggleL.bmp"
                            : kind == records::ControlKind::PilotLight    ? "Lt1.bmp"
                            : kind == records::ControlKind::PilotLightSql ? "SqLt1.bmp"
                            : kind == records::ControlKind::PilotLight3D  ? "Pl1.bmp"
                                                                           : "Pb1U.bmp";
        const QPixmap picture(ImagePath(env, QLatin1String(first)));
        // A picture file that cannot be loaded leaves the white square.
        if (!picture.isNull()) pm = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return pm;
}
}  // namespace

// The drop side has to ask for this same text, or it will not recognise the drag.
QString frmToolBox::KindMimeType() { return QStringLiteral("application/x-morvanel-kind"); }

frmToolBox::frmToolBox(const ScreenEnv& env, QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Tool box"));
    setFixedSize(Px(1695), Px(3480));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, common::OleToQColor(common::SysButtonFace));
    setPalette(pal);
    for (const PictureRow& row : kPictures) {
        auto* l = new QLabel(this);
        l->setGeometry(Px(row.left), Px(row.top), Px(510), Px(510));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // The kind travels in this property: PictureKey and eventFilter read it back instead of
        // looking the label up in the table.
        l->setProperty("Tag", QLatin1String(row.tag));
        l->setToolTip(QLatin1String(row.tip));
        l->setAlignment(Qt::AlignCenter);
        l->setPixmap(Icon(QLatin1String(row.tag), env));
        QPalette lp = l->palette();
        lp.setColor(QPalette::Window, common::OleToQColor(common::SysWindowBackground));
        lp.setColor(QPalette::WindowText, common::OleToQColor(common::SysWindowText));
        l->setPalette(lp);
        // A label does not paint its background by default, and the palette's Window colour would
        // not show.
        l->setAutoFillBackground(true);
        // Labels take no focus by default; without this, neither Tab nor the arrow keys could
        // reach a picture.
        l->setFocusPolicy(Qt::StrongFocus);
        l->setAccessibleName(QLatin1String(row.tip));
        l->installEventFilter(this);
        pictures_[static_cast<size_t>(row.index)] = l;
    }
    lblToolSize = new QLabel(QStringLiteral("0 x 0"), this);
    lblToolSize->setObjectName(QStringLiteral("lblToolSize"));
    lblToolSize->setGeometry(Px(480), Px(2865), Px(1185), Px(225));
    lblToolLocation = new QLabel(QStringLiteral("0, 0"), this);
    lblToolLocation->setObjectName(QStringLiteral("lblToolLocation"));
    lblToolLocation->setGeometry(Px(480), Px(3150), Px(1185), Px(225));
    auto* sizeIcon = new QLabel(QStringLiteral("\u2194"), this);
    sizeIcon->setGeometry(Px(105), Px(2790), Px(330), Px(330));
    auto* locationIcon = new QLabel(QStringLiteral("\u271A"), this);
    locationIcon->setGeometry(Px(105), Px(3075), Px(330), Px(330));
    core::FitTitle(this, windowTitle());
}

QString frmToolBox::ReadOutNumber(float v) {
    QString t = vb::SingleText(v);
    // The text comes with a point, which gives way to the locale's sign: 1200.5 reads 1200,5 where
    // a comma is used.
    return t.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

void frmToolBox::UpdateControlInfo(const ContainerDragSize& box) {
    lblToolLocation->setText(ReadOutNumber(box.Left()) + QStringLiteral(", ") + ReadOutNumber(box.Top()));
    lblToolSize->setText(ReadOutNumber(box.Width()) + QStringLiteral(" x ") + ReadOutNumber(box.Height()));
}

void frmToolBox::FocusPictures() {
    // lastTaken_ is set by keys alone, so after a mere drag the keys still go to the first
    // picture, Label.
    QLabel* picture = lastTaken_ ? lastTaken_ : pictures_[static_cast<size_t>(kPictures[0].index)];
    widgets::HandKeysTo(picture);
}

void frmToolBox::ShowFocus(QLabel* picture, bool focused) {
    // The picture with the keys stands out of the box; the others stay sunk in.
    picture->setFrameShadow(focused ? QFrame::Raised : QFrame::Sunken);
    // Width 1 is the frame's default, so a picture that loses the keys looks as the constructor
    // left it.
    picture->setLineWidth(focused ? 3 : 1);
}

// Returns true when the key is used up; eventFilter passes that on, and the label then does not
// see the event.
bool frmToolBox::PictureKey(QLabel* picture, const QKeyEvent& e) {
    // Combinations with Ctrl or Alt are left for others; Shift makes no difference here.
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const int key = e.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        // Taken when the key comes up, as a button's Space: one item for one press however long it is
        // held, and the design page takes the keys after the tool box has had its last one.
        if (e.isAutoRepeat()) return true;
        if (e.type() == QEvent::KeyPress) {
            takeKey_ = key;
            return true;
        }
        // A release whose press did not happen on this picture, such as an Enter that was already
        // down when the focus came in, adds nothing.
        if (takeKey_ != key) return true;
        // Settled before the signal goes out, since a directly connected receiver runs inside the
        // emit and may move the focus.
        takeKey_ = 0;
        lastTaken_ = picture;
        emit kindChosen(picture->property("Tag").toString());
        return true;
    }
    // From here on only presses count; releases of other keys are passed on.
    if (e.type() != QEvent::KeyPress) return false;
    if (key == Qt::Key_F6) {
        emit designAsked();
        return true;
    }
    // The arrow keys walk the pictures as they stand: three to a row.
    int at = 0;
    while (at < kKinds && pictures_[static_cast<size_t>(kPictures[at].index)] != picture) ++at;
    // From place 4 (LCD), Left leads to 3 (Text), Up to 1 (StripChart) and Down to 7 (Prog2). At
    // an edge no branch changes the place.
    int to = at;
    if (key == Qt::Key_Left && at % 3 > 0) to = at - 1;
    else if (key == Qt::Key_Right && at % 3 < 2) to = at + 1;
    else if (key == Qt::Key_Up && at >= 3) to = at - 3;
    else if (key == Qt::Key_Down && at + 3 < kKinds) to = at + 3;
    else if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) return false;
    if (at < kKinds && to != at) pictures_[static_cast<size_t>(kPictures[to].index)]->setFocus(Qt::OtherFocusReason);
    // An arrow at the edge is used up as well, so it does not travel on to the window.
    return true;
}

bool frmToolBox::eventFilter(QObject* watched, QEvent* event) {
    auto* l = qobject_cast<QLabel*>(watched);
    if (!l) return false;
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        ShowFocus(l, event->type() == QEvent::FocusIn);
        // Losing the focus with Enter or Space still down forgets the press, so its later release
        // takes no kind.
        if (event->type() == QEvent::FocusOut) takeKey_ = 0;
        // Returning false lets the label handle its focus change as usual.
        return false;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        return PictureKey(l, *static_cast<QKeyEvent*>(event));
    // The drag starts on the press itself, without waiting for the mouse to move.
    if (event->type() == QEvent::MouseButtonPress) {
        pressAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        auto* mime = new QMimeData;
        mime->setData(KindMimeType(), l->property("Tag").toString().toUtf8());
        auto* drag = new QDrag(l);
        drag->setMimeData(mime);
        if (!l->pixmap().isNull()) drag->setPixmap(l->pixmap());
        // The drag's loop is a wait: nothing starts and nothing unloads inside it.
        if (common::MayStartPageWork()) {
            // Lives to the end of the block, so the wait is marked for as long as exec runs its
            // own event loop.
            const common::WaitScope onStack;
            drag->exec(Qt::CopyAction);
        }
        return true;
    }
    return false;
}

void frmToolBox::closeEvent(QCloseEvent* e) {
    // Sent before the base class handles the closing, while the window still stands at its place;
    // the pixels are turned into twips for the receiver.
    emit unloaded(static_cast<float>(common::PixelsToTwips(x())), static_cast<float>(common::PixelsToTwips(y())));
    QWidget::closeEvent(e);
}


}  // namespace screens
