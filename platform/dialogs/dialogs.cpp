#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/printsetup.h"

#include "common/damagedfile.h"
#include "common/inputgate.h"
#include "common/modal.h"
#include "platform/dialogs/endwindows.h"
#include "platform/dialogs/filescripteddialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QInputDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScreen>
#include <QPointer>
#include <QTimer>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <algorithm>
#include <utility>

namespace dialogs {
namespace {

// The window a box belongs to: the modal window that asks (a dialog), else the active window; a
// tool window's box belongs to the main window it serves. With no window active, the main window.
QWidget* OwnerOf(const QWidget* box) {
    QWidget* w = QApplication::activeModalWidget();
    if (w == box) w = nullptr;
    if (!w) w = QApplication::activeWindow();
    if (w == box) w = nullptr;
    while (w && w->windowType() == Qt::Tool && w->parentWidget()) w = w->parentWidget()->window();
    if (w && w->isVisible()) return w;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && top->isVisible()) return top;
    return nullptr;
}

// The window a notice belongs to: the main window, which outlives every box. A notice may come at
// any moment (under a start-up box, the splash or a question): owned by the window in front, it
// would close with it, unread.
QWidget* NoticeOwner() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && top->isVisible()) return top;
    return nullptr;
}

// The monospaced family the display puts in the place of a monospaced one that is not installed;
// empty for a font that is not monospaced.
QString MonospacedStandIn(const QFont& font) {
    const QFontInfo shown(font);
    if (shown.fixedPitch()) return shown.family();
    static const char* const kMonospacedWords[] = {"mono", "courier", "console", "consolas", "fixed", "typewriter"};
    for (const char* word : kMonospacedWords)
        if (font.family().contains(QLatin1String(word), Qt::CaseInsensitive)) {
            QFont mono = font;
            mono.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
            mono.setStyleHint(QFont::TypeWriter);
            return QFontInfo(mono).family();
        }
    return QString();
}

// Esc and the close button end the box without a button: Qt would click No in a Yes/No box. The box
// opens centred on the window it belongs to (Qt would centre a box without a parent on the screen).
class ClosableBox : public QMessageBox {
protected:
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);  // the box takes its size
        owner_ = OwnerOf(this);
        Place();
        // The window manager may frame or place the box after it is shown (late on a loaded machine):
        // the box is put back on its owner's centre until it stands there framed.
        settle_.start(50);
        settleTicks_ = 0;
    }
    void hideEvent(QHideEvent* e) override {
        settle_.stop();
        QMessageBox::hideEvent(e);
    }
    void Place() {
        const QWidget* owner = owner_.data();
        if (!owner || !owner->screen()) return;
        const QRect ownerFrame = owner->frameGeometry();
        // Not mapped yet, the box has no frame: it gets its owner's.
        const bool framed = frameGeometry().size() != size();
        const QSize frame = framed ? frameGeometry().size() : size() + (ownerFrame.size() - owner->size());
        const QRect room = owner->screen()->availableGeometry();
        QPoint at = ownerFrame.center() - QPoint(frame.width() / 2, frame.height() / 2);
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - frame.width())));
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - frame.height())));
        // Before its frame is known the box places its inner area: the frame's borders are added
        // as the owner's.
        const QPoint borders = framed ? geometry().topLeft() - frameGeometry().topLeft()
                                      : owner->geometry().topLeft() - ownerFrame.topLeft();
        const QPoint known = geometry().topLeft() - pos();
        move(at + borders - known);
    }
    void Settle() {
        const QWidget* owner = owner_.data();
        const bool framed = frameGeometry().size() != size();
        if (!owner || ++settleTicks_ > 40 ||
            (framed && (frameGeometry().center() - owner->frameGeometry().center()).manhattanLength() <= 2)) {
            settle_.stop();
            return;
        }
        if (framed) Place();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override { QDialog::closeEvent(e); }

public:
    ClosableBox() {
        setProperty(kEscRejects, true);
        QObject::connect(&settle_, &QTimer::timeout, this, [this] { Settle(); });
    }

private:
    QPointer<QWidget> owner_;
    QTimer settle_;
    int settleTicks_ = 0;
};

// A notice asked and not shown yet: it opens once the handler that asked it has returned.
constexpr char kNoticeDue[] = "morvanelNoticeDue";

// A message box left open without a modal loop, deleted when closed.
class QtNotice : public Notice {
public:
    explicit QtNotice(QMessageBox* box) : box_(box) {}
    ~QtNotice() override = default;
    void SetText(const QString& prompt) override {
        if (box_) box_->setText(prompt);
    }
    void Close() override {
        if (!box_) return;
        box_->setProperty(kNoticeDue, false);
        box_->close();
    }
    bool IsOpen() const override { return box_ && (box_->isVisible() || box_->property(kNoticeDue).toBool()); }

private:
    QPointer<QMessageBox> box_;
};

class QtProvider : public Provider {
public:
    std::shared_ptr<Notice> ShowNotice(const QString& prompt, int style, const QString& title) override {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
        auto* box = new QMessageBox(NoticeOwner());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->setWindowTitle(title);
        box->setText(prompt);
        switch (style & 0x70) {
            case vbCritical: box->setIcon(QMessageBox::Critical); break;
            case vbQuestion: box->setIcon(QMessageBox::Question); break;
            case vbExclamation: box->setIcon(QMessageBox::Warning); break;
            case vbInformation: box->setIcon(QMessageBox::Information); break;
            default: break;
        }
        box->setStandardButtons(QMessageBox::Ok);
        // Nothing waits on it: it is read and closed whatever is in hand (a test, a stop, a pause).
        common::AdmitInputAlways(box);
        // As every box: over the topmost tool boxes and taking the keys, so that Esc or Enter closes it
        // also where no window manager hands it the focus.
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // Shown from the event loop once the handler that tells it (a beat of the motor's reading, a
        // stop's pass) has returned: no box opens inside a periodic duty. Its owner may change its
        // text or close it meanwhile.
        box->setProperty(kNoticeDue, true);
        QTimer::singleShot(0, box, [box] {
            if (!box->property(kNoticeDue).toBool()) return;
            box->setProperty(kNoticeDue, false);
            if (SessionEnding()) {
                box->close();
                return;
            }
            // A box that asks stays in front and keeps the keys (Esc answers it): the notice is read
            // beside it and taken once the question has been answered.
            QWidget* asking = QApplication::activeModalWidget();
            emit Boxes().Opening();
            box->show();
            if (asking) {
                asking->raise();
                asking->activateWindow();
            } else {
                box->activateWindow();
            }
        });
        return std::make_shared<QtNotice>(box);
    }
    int MsgBox(const QString& prompt, int style, const QString& title) override {
        ClosableBox box;
        box.setWindowTitle(title);
        box.setText(prompt);
        switch (style & 0x70) {
            case vbCritical: box.setIcon(QMessageBox::Critical); break;
            case vbQuestion: box.setIcon(QMessageBox::Question); break;
            case vbExclamation: box.setIcon(QMessageBox::Warning); break;
            case vbInformation: box.setIcon(QMessageBox::Information); break;
            default: break;
        }
        QList<QPair<QAbstractButton*, int>> buttons;
        auto add = [&](QMessageBox::StandardButton b, int answer) { buttons.append({box.addButton(b), answer}); };
        switch (style & 0x7) {
            case vbOKCancel: add(QMessageBox::Ok, vbOK); add(QMessageBox::Cancel, vbCancel); break;
            case vbAbortRetryIgnore: add(QMessageBox::Abort, vbAbort); add(QMessageBox::Retry, vbRetry); add(QMessageBox::Ignore, vbIgnore); break;
            case vbYesNoCancel: add(QMessageBox::Yes, vbYes); add(QMessageBox::No, vbNo); add(QMessageBox::Cancel, vbCancel); break;
            case vbYesNo: add(QMessageBox::Yes, vbYes); add(QMessageBox::No, vbNo); break;
            case vbRetryCancel: add(QMessageBox::Retry, vbRetry); add(QMessageBox::Cancel, vbCancel); break;
            default: add(QMessageBox::Ok, vbOK); break;
        }
        const int def = (style >> 8) & 0x3;
        if (def < buttons.size()) box.setDefaultButton(qobject_cast<QPushButton*>(buttons[def].first));
        if (style & vbSystemModal) box.setWindowFlag(Qt::WindowStaysOnTopHint);
        common::ShowAbove(box);
        for (const auto& b : buttons)
            if (box.clickedButton() == b.first) return b.second;
        return ClosedAnswer(style);
    }
    QString OpenFile(const FileRequest& r) override {
        QFileDialog dlg(QApplication::activeWindow(), r.title, StartPath(r), r.filter);
        dlg.setFileMode(QFileDialog::ExistingFile);
        const QString f = FilterAt(r);
        if (!f.isEmpty()) dlg.selectNameFilter(f);
        return Chosen(dlg);
    }
    QString SaveFile(const FileRequest& r) override {
        QFileDialog dlg(QApplication::activeWindow(), r.title, StartPath(r), r.filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        if (!r.defaultExt.isEmpty()) dlg.setDefaultSuffix(r.defaultExt);
        const QString f = FilterAt(r);
        if (!f.isEmpty()) dlg.selectNameFilter(f);
        return Chosen(dlg);
    }
    QString BrowseFolder(const QString& title, const QString& start) override {
        QFileDialog dlg(QApplication::activeWindow(), title, start);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        return Chosen(dlg);
    }
    bool ChooseColor(uint32_t& ole) override {
        const QColor start(ole & 0xFF, (ole >> 8) & 0xFF, (ole >> 16) & 0xFF);
        QColorDialog dlg(start, QApplication::activeWindow());
        if (common::ShowAbove(dlg) != QDialog::Accepted) return false;
        const QColor c = dlg.selectedColor();
        if (!c.isValid()) return false;
        ole = static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) | (static_cast<uint32_t>(c.blue()) << 16);
        return true;
    }
    bool ChooseFont(QFont& font) override {
        QFontDialog dlg(font, QApplication::activeWindow());
        // A font that is not installed opens on a stand-in (a monospaced one for a monospaced font, the
        // one the display uses for it): the title says so, and the font's own name is kept unless the
        // operator picks another family.
        if (!QFontDatabase::hasFamily(font.family())) {
            dlg.setWindowTitle(FontNotInstalledTitle(font.family()));
            const QString standIn = MonospacedStandIn(font);
            if (!standIn.isEmpty()) {
                QFont shownFont = font;
                shownFont.setFamily(standIn);
                dlg.setCurrentFont(shownFont);
            }
        }
        // The dialog shows whole sizes only: what it showed and the operator left as it was keeps the
        // font's own value.
        const QFont shown = dlg.currentFont();
        if (common::ExecModal(dlg) != QDialog::Accepted) return false;
        const QFont chosen = dlg.selectedFont();
        QFont kept = font;
        if (chosen.family() != shown.family()) kept.setFamily(chosen.family());
        if (chosen.pointSizeF() != shown.pointSizeF()) kept.setPointSizeF(chosen.pointSizeF());
        if (chosen.weight() != shown.weight()) kept.setWeight(chosen.weight());
        if (chosen.italic() != shown.italic()) kept.setItalic(chosen.italic());
        if (chosen.underline() != shown.underline()) kept.setUnderline(chosen.underline());
        if (chosen.strikeOut() != shown.strikeOut()) kept.setStrikeOut(chosen.strikeOut());
        font = kept;
        return true;
    }
    bool PrintSetup(PrintChoices& choices) override {
        return RunPrintSetup(choices, QApplication::activeWindow(), [](QPrintDialog& dlg) {
            // Its "..." opens Qt's file dialog, whose rename or new folder the close box would commit.
            DropNestedItemEditsOnClose(dlg);
            return common::ShowAbove(dlg);
        });
    }
    bool InputText(const QString& prompt, const QString& title, QString& text) override {
        QInputDialog dlg(QApplication::activeWindow());
        dlg.setWindowTitle(title);
        dlg.setLabelText(prompt);
        dlg.setTextValue(text);
        if (common::ShowAbove(dlg) != QDialog::Accepted) return false;
        text = dlg.textValue();
        return true;
    }

private:
    static QString Chosen(QFileDialog& dlg) {
        DropItemEditsOnClose(dlg);
        if (common::ShowAbove(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
        return dlg.selectedFiles().first();
    }
    static QString StartPath(const FileRequest& r) {
        if (r.fileName.isEmpty()) return r.folder;
        return r.folder.isEmpty() ? r.fileName : r.folder + QLatin1Char('/') + r.fileName;
    }
    static QString FilterAt(const FileRequest& r) {
        const QStringList f = r.filter.split(QStringLiteral(";;"));
        return (r.filterIndex >= 1 && r.filterIndex <= f.size()) ? f.at(r.filterIndex - 1) : QString();
    }
};

Provider*& Slot() {
    static Provider* p = nullptr;
    return p;
}

QString& TitleSlot() {
    static QString t = QStringLiteral("Morvanel");
    return t;
}

// Every box the seam shows is announced first, whichever provider shows it.
Provider& Announced() {
    emit Boxes().Opening();
    return InstalledProvider();
}

Provider& DefaultProvider() {
    static std::unique_ptr<Provider> def;
    if (!def) {
        const QString script = qEnvironmentVariable("MORVANEL_DIALOG_SCRIPT");
        if (!script.isEmpty()) def = std::make_unique<FileScriptedDialogs>(script);
        else def = std::make_unique<QtProvider>();
    }
    return *def;
}

}  // namespace

BoxNews& Boxes() {
    static BoxNews news;
    return news;
}

void SetProvider(Provider* p) { Slot() = p; }
Provider& InstalledProvider() { return Slot() ? *Slot() : DefaultProvider(); }
void SetAppTitle(const QString& title) { TitleSlot() = title; }
QString AppTitle() { return TitleSlot(); }

void SetSessionEnding(bool ending) {
    common::RefuseModals(ending);
    if (ending) EndOpenWindows();
}

bool SessionEnding() { return common::ModalsRefused(); }

int ClosedAnswer(int style) {
    switch (style & 0x7) {
        case vbOKCancel: case vbYesNoCancel: case vbRetryCancel: case vbYesNo: return vbCancel;
        case vbAbortRetryIgnore: return vbAbort;
        default: return vbOK;
    }
}

namespace {
// The text with each run of NUL characters (a value read from a zeroed file) as a readable mark.
QString NulsMarked(const QString& text) {
    if (!text.contains(QChar(0))) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != QChar(0)) {
            out += text[i++];
            continue;
        }
        qsizetype n = 0;
        while (i < text.size() && text[i] == QChar(0)) ++i, ++n;
        out += n == 1 ? QStringLiteral("<NUL>") : QStringLiteral("<%1 NUL bytes>").arg(n);
    }
    return out;
}
}  // namespace

int MsgBox(const QString& prompt, int style, const QString& title) {
    return common::ShowModal(ClosedAnswer(style), [&] {
        return Announced().MsgBox(NulsMarked(prompt), style, title.isEmpty() ? AppTitle() : title);
    });
}
std::shared_ptr<Notice> ShowNotice(const QString& prompt, int style, const QString& title) {
    if (SessionEnding()) return nullptr;
    return Announced().ShowNotice(NulsMarked(prompt), style, title.isEmpty() ? AppTitle() : title);
}
// A common dialog refused after the end of the session is a cancelled one.
QString OpenFile(const FileRequest& r) {
    return common::ShowModal(QString(), [&] { return Announced().OpenFile(r); });
}
QString SaveFile(const FileRequest& r) {
    const QString path = common::ShowModal(QString(), [&] { return Announced().SaveFile(r); });
    // A pattern of names is no file to write: the save ends as cancelled.
    const QString name = QFileInfo(path).fileName();
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        MsgBox(QStringLiteral("\"%1\" is a pattern of names (it holds * or ?), not the name of a file.\r\n"
                              "Nothing was saved; type the name of the file.")
                   .arg(name),
               vbExclamation);
        return QString();
    }
    // What the command writes there is not the program's file of that name, even if it was.
    if (!path.isEmpty()) common::NoteFileChosenToWrite(path);
    return path;
}
QString BrowseFolder(const QString& title, const QString& start) {
    return common::ShowModal(QString(), [&] { return Announced().BrowseFolder(title, start); });
}
bool ChooseColor(uint32_t& ole) { return common::ShowModal(false, [&] { return Announced().ChooseColor(ole); }); }
bool ChooseFont(QFont& font) { return common::ShowModal(false, [&] { return Announced().ChooseFont(font); }); }
bool PrintSetup(PrintChoices& choices) {
    return common::ShowModal(false, [&] { return Announced().PrintSetup(choices); });
}

bool InputText(const QString& prompt, QString& text, const QString& title) {
    QString typed = text;
    if (!common::ShowModal(false, [&] {
            return Announced().InputText(prompt, title.isEmpty() ? AppTitle() : title, typed);
        }))
        return false;
    text = typed;
    return true;
}

std::optional<int> InputWholeNumber(const QString& prompt, int lowest, int highest, int start, const QString& title) {
    QString text = QString::number(start);
    while (InputText(prompt, text, title)) {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        if (ok && value >= lowest && value <= highest) return value;
        MsgBox(QStringLiteral("\"%1\" is not a number from %2 to %3.\r\nType a whole number from %2 to %3.")
                   .arg(text.trimmed())
                   .arg(lowest)
                   .arg(highest),
               vbExclamation, title);
    }
    return std::nullopt;
}

QString FontNotInstalledTitle(const QString& family) {
    return QStringLiteral("Font - \"%1\" is not installed").arg(family);
}

QString QtFilter(const QString& barSeparated) {
    const QStringList parts = barSeparated.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (desc.contains(QLatin1Char('('))) desc = desc.left(desc.indexOf(QLatin1Char('('))).trimmed();
        out << desc + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    if (parts.size() % 2 == 1 && !parts.last().trimmed().isEmpty() && out.isEmpty()) out << parts.last().trimmed();
    return out.join(QStringLiteral(";;"));
}

QString FailureText(const QString& headline, const QString& reason) {
    return reason.isEmpty() ? headline : headline + QStringLiteral("\r\n") + reason;
}

QString IconName(int style) {
    switch (style & 0x70) {
        case vbCritical: return QStringLiteral("critical");
        case vbQuestion: return QStringLiteral("question");
        case vbExclamation: return QStringLiteral("exclamation");
        case vbInformation: return QStringLiteral("information");
        default: return QString();
    }
}

bool InPlatformDialog(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (qobject_cast<const QFileDialog*>(p) || qobject_cast<const QFontDialog*>(p) ||
            qobject_cast<const QColorDialog*>(p) || qobject_cast<const QAbstractPrintDialog*>(p) ||
            qobject_cast<const QPageSetupDialog*>(p) || qobject_cast<const QMessageBox*>(p))
            return true;
    return false;
}

}  // namespace dialogs
