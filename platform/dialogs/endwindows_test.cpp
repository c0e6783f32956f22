// The session's end with Qt's own boxes open: each gets the answer Esc gives, and nothing on disk
// changes that the operator did not confirm (a delete, a replace, a rename or a new folder's name).
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/endwindows.h"
#include "platform/dialogs/printsetup.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace dialogs;

namespace {

// Real windows here: the test answers them itself.
struct RealWindows {
    RealWindows() : scripted(&InstalledProvider()) {
        qApp->setProperty("realModalWindows", true);
        SetProvider(nullptr);
    }
    ~RealWindows() {
        SetProvider(scripted);
        qApp->setProperty("realModalWindows", false);
    }
    Provider* scripted;
};

// Runs the steps one after the other from a timer, inside whatever loop is running then (a dialog's,
// a box's): each waits until its condition holds, then acts. A step that never comes fails the test
// after 30 s of its own (Qt's file model finds a new folder from a thread of its own: a loaded machine
// is slow to), and the windows then close so that nothing hangs.
class Steps {
public:
    void Add(std::function<bool()> ready, std::function<void()> act) { steps_.push_back({std::move(ready), std::move(act)}); }
    void Start() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(20);
        elapsed_ = 0;
    }
    bool Done() const { return at_ == steps_.size(); }
    size_t At() const { return at_; }

private:
    void Tick() {
        elapsed_ += 20;
        if (Done()) return timer_.stop();
        if (elapsed_ > 30000) {
            timer_.stop();
            if (QWidget* w = QApplication::activeModalWidget())
                ADD_FAILURE() << "a step never came, open: " << w->metaObject()->className();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->done(QDialog::Rejected);
            return;
        }
        auto& s = steps_[at_];
        if (!s.first()) return;
        ++at_;
        elapsed_ = 0;
        // The act may open a box and wait in it: it runs from its own event, so the steps go on.
        QTimer::singleShot(0, s.second);
    }
    std::vector<std::pair<std::function<bool()>, std::function<void()>>> steps_;
    size_t at_ = 0;
    int elapsed_ = 0;
    QTimer timer_;
};

QFileDialog* OpenFileDialog() { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }
QMessageBox* OpenBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

// The dialog's list as it shows now: its list or its detail view.
QAbstractItemView* ListOf(QFileDialog* d) {
    if (!d) return nullptr;
    for (const char* name : {"listView", "treeView"})
        if (auto* v = d->findChild<QAbstractItemView*>(QString::fromLatin1(name)); v && v->isVisible()) return v;
    return nullptr;
}

// The entry of that name is listed in the dialog's list.
bool Listed(const QString& path) {
    QAbstractItemView* list = ListOf(OpenFileDialog());
    auto* model = list ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
    return model && model->index(path).isValid() && list->visualRect(model->index(path)).isValid();
}

// Selects the entry in the dialog's list, as a click on it would.
void Select(const QString& path) {
    QAbstractItemView* list = ListOf(OpenFileDialog());
    const QModelIndex i = qobject_cast<QFileSystemModel*>(list->model())->index(path);
    list->setCurrentIndex(i);
    list->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The dialog's own action (its context menu's Rename, Delete, New Folder), enabled as the menu does.
void Trigger(const char* action) {
    QAction* a = OpenFileDialog()->findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_NE(a, nullptr) << action;
    a->setEnabled(true);
    a->trigger();
}

// The line the list's open item editor shows, typed into.
QLineEdit* Editor() {
    QAbstractItemView* list = ListOf(OpenFileDialog());
    QLineEdit* e = list ? list->viewport()->findChild<QLineEdit*>() : nullptr;
    return e && e->isVisible() ? e : nullptr;
}

// The list's editor is open on the entry of that path. Qt's item delegate closes the editor when it
// loses focus (a late window activation on a loaded machine does that): the entry is then edited again,
// as the operator's F2 would.
bool EditorOn(const QString& path) {
    if (Editor()) return true;
    QAbstractItemView* list = ListOf(OpenFileDialog());
    if (!list || !Listed(path) || list->viewport()->findChild<QLineEdit*>()) return false;
    list->edit(qobject_cast<QFileSystemModel*>(list->model())->index(path));
    return false;
}

// A test folder "Tests" with two stored tests, in a temporary folder.
struct Folder {
    QTemporaryDir dir;
    QString tests;
    Folder() {
        tests = dir.filePath(QStringLiteral("Tests"));
        QDir().mkpath(tests);
        for (const char* f : {"C1.CYC", "V1.VLT"}) {
            QFile file(QDir(tests).filePath(QString::fromLatin1(f)));
            if (file.open(QIODevice::WriteOnly)) file.write("stored");
        }
    }
    QStringList Entries() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name); }
    QStringList Stored() const { return QDir(tests).entryList(QDir::Files, QDir::Name); }
};

}  // namespace

// Qt's own boxes (not the program's) get the answer Esc gives: the escape button, Cancel, the only
// button, the one that rejects or says no; a box with none of these ends without a button.
TEST(EndOpenWindows, QtsBoxesTakeTheirEscapeAnswer) {
    const RealWindows real;
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> buttons;
        const char* answer;  // the text of the button clicked, "" for none
    };
    auto standard = [](QMessageBox::StandardButtons b) { return [b](QMessageBox& box) { box.setStandardButtons(b); }; };
    const Case cases[] = {
        {"Yes/No", standard(QMessageBox::Yes | QMessageBox::No), "No"},
        {"Yes/No/Cancel", standard(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel), "Cancel"},
        {"OK only", standard(QMessageBox::Ok), "OK"},
        {"Abort/Retry/Ignore", standard(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore), "Abort"},
        {"only an escape button",
         [](QMessageBox& box) {
             box.addButton(QStringLiteral("Delete"), QMessageBox::AcceptRole);
             box.setEscapeButton(box.addButton(QStringLiteral("Keep"), QMessageBox::ActionRole));
         },
         "Keep"},
        {"no safe button", standard(QMessageBox::Yes | QMessageBox::Save), ""},
    };
    for (const Case& c : cases) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Delete"), QStringLiteral("Are you sure?"));
        c.buttons(box);
        QTimer::singleShot(0, [] { EndOpenWindows(); });
        QTimer::singleShot(5000, &box, [&box] { box.done(99); });  // still up: fails, not hangs
        const int result = box.exec();
        EXPECT_NE(result, 99) << c.name;
        EXPECT_FALSE(box.isVisible()) << c.name;
        const QString clicked = box.clickedButton() ? box.clickedButton()->text().remove(QLatin1Char('&')) : QString();
        EXPECT_EQ(clicked, QString::fromLatin1(c.answer)) << c.name;
    }
}

// Qt's question as its file dialog asks it: the static box returns No, never "no button" (which
// Qt's delete code takes as a go-ahead).
TEST(EndOpenWindows, QtsStaticQuestionReturnsNo) {
    const RealWindows real;
    QTimer::singleShot(0, [] { EndOpenWindows(); });
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QMessageBox* b = OpenBox()) b->done(99);
    });
    guard.start(5000);
    EXPECT_EQ(QMessageBox::warning(nullptr, QStringLiteral("Delete"), QStringLiteral("Are you sure you want to delete 'X'?"),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
              QMessageBox::No);
}

// Qt's file dialog (the program's, not native) at the session's end in the midst of an action:
// the delete question, a rename typed in the list, a new folder's name half typed, the replace
// question. The folder and its files stay, nothing is renamed or replaced, and the dialog returns
// nothing. A rename and a new folder's name are also dropped by the dialog's close box.
TEST(EndOpenWindows, FileDialogActionsChangeNothingOnDisk) {
    const RealWindows real;
    enum class End { Session, CloseBox };
    struct Case {
        const char* name;
        End end;
        std::function<void(Steps&, const Folder&, End)> act;  // brings the action to where it waits, and ends
        QStringList entries;                             // the temporary folder's entries after
    };
    const QStringList untouched{QStringLiteral("Tests")};
    // Each action ends where it waits: the name is typed and the session ended (or the close box
    // pressed) in one go, so that nothing else can end the typing between the two.
    auto endNow = [](End end) {
        if (end == End::Session) EndOpenWindows();
        else OpenFileDialog()->close();
    };
    auto rename = [endNow](Steps& s, const Folder& f, End end) {
        s.Add([&f] { return Listed(f.tests); }, [&f] {
            Select(f.tests);
            Trigger("qt_rename_action");
        });
        s.Add([&f] { return EditorOn(f.tests); }, [endNow, end] {
            Editor()->setText(QStringLiteral("Renamed"));
            endNow(end);
        });
    };
    auto newFolder = [endNow](Steps& s, const Folder& f, End end) {
        s.Add([&f] { return Listed(f.tests); }, [] { Trigger("qt_new_folder_action"); });
        s.Add([&f] { return EditorOn(f.dir.filePath(QStringLiteral("New Folder"))); }, [endNow, end] {
            Editor()->setText(QStringLiteral("Half"));
            endNow(end);
        });
    };
    auto remove = [endNow](Steps& s, const Folder& f, End end) {
        s.Add([&f] { return Listed(f.tests); }, [&f] {
            Select(f.tests);
            Trigger("qt_delete_action");
        });
        s.Add([] { return OpenBox() != nullptr; }, [endNow, end] { endNow(end); });
    };
    const QStringList withNewFolder{QStringLiteral("New Folder"), QStringLiteral("Tests")};
    const Case cases[] = {
        {"delete", End::Session, remove, untouched},
        {"rename", End::Session, rename, untouched},
        {"rename, close box", End::CloseBox, rename, untouched},
        {"new folder", End::Session, newFolder, withNewFolder},
        {"new folder, close box", End::CloseBox, newFolder, withNewFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder f;
        Steps s;
        c.act(s, f, c.end);
        s.Start();
        EXPECT_TRUE(BrowseFolder(QStringLiteral("Folder"), f.dir.path()).isEmpty());
        EXPECT_TRUE(s.Done()) << "stopped at step " << s.At();
        EXPECT_EQ(f.Entries(), c.entries);
        EXPECT_EQ(f.Stored(), (QStringList{QStringLiteral("C1.CYC"), QStringLiteral("V1.VLT")}));
    }
}

TEST(EndOpenWindows, FileDialogsReplaceQuestionReplacesNothing) {
    const RealWindows real;
    const Folder f;
    const QString stored = QDir(f.tests).filePath(QStringLiteral("C1.CYC"));
    Steps s;
    s.Add([] { return OpenFileDialog() != nullptr; }, [&f] {
        QFileDialog* d = OpenFileDialog();
        d->setDirectory(f.tests);
        d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("C1.CYC"));
        EXPECT_TRUE(QMetaObject::invokeMethod(d, "accept"));
    });
    s.Add([] { return OpenBox() != nullptr; }, [] { EndOpenWindows(); });
    s.Start();
    FileRequest r;
    r.title = QStringLiteral("Export");
    r.folder = f.tests;
    EXPECT_TRUE(SaveFile(r).isEmpty());
    EXPECT_TRUE(s.Done()) << "stopped at step " << s.At();
    QFile file(stored);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("stored"));
}

// Qt's print dialog asks before it prints over a file, and goes on to print on any answer but No:
// at the session's end the question takes No and the dialog ends cancelled.
TEST(EndOpenWindows, PrintDialogsOverwriteQuestionPrintsNothing) {
    const RealWindows real;
    const Folder f;
    const QString pdf = QDir(f.tests).filePath(QStringLiteral("C1.CYC"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QPrintDialog dialog(&printer);
    Steps s;
    s.Add([&dialog] { return dialog.isVisible(); }, [&dialog] {
        for (QDialogButtonBox* buttons : dialog.findChildren<QDialogButtonBox*>())
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->click();
    });
    s.Add([] { return OpenBox() != nullptr; }, [] { EndOpenWindows(); });
    s.Start();
    QTimer::singleShot(15000, &dialog, [&dialog] { dialog.done(99); });  // still up: fails, not hangs
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(s.Done()) << "stopped at step " << s.At();
}

// Modal dialogs left open under a modal window that is no dialog (the modal stack's top cannot be
// ended as one): each box opened over another ends before the one it was opened over, whatever
// order they were made in.
TEST(EndOpenWindows, LeftoverDialogsEndInnermostFirst) {
    for (const bool innerMadeFirst : {false, true}) {
        SCOPED_TRACE(innerMadeFirst ? "the inner box made first" : "the outer box made first");
        QDialog outer;
        outer.setObjectName(QStringLiteral("outer"));
        QDialog middle;
        middle.setObjectName(QStringLiteral("middle"));
        QDialog inner;
        inner.setObjectName(QStringLiteral("inner"));
        if (innerMadeFirst) {
            inner.setParent(&middle, inner.windowFlags());
            middle.setParent(&outer, middle.windowFlags());
        } else {
            middle.setParent(&outer, middle.windowFlags());
            inner.setParent(&middle, inner.windowFlags());
        }
        QStringList ended;
        for (QDialog* d : {&outer, &middle, &inner}) {
            QObject::connect(d, &QDialog::finished, [&ended, d] { ended << d->objectName(); });
            d->setModal(true);
            d->show();
        }
        QWidget top;
        top.setWindowModality(Qt::ApplicationModal);
        top.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &top);
        EndOpenWindows();
        EXPECT_EQ(ended, (QStringList{"inner", "middle", "outer"}));
        top.close();
        for (QDialog* d : {&inner, &middle}) d->setParent(nullptr);
    }
}

// Print Setup on the PDF file printer: its "..." opens Qt's file dialog inside the print dialog. A
// rename half typed there is dropped when that dialog's close box ends it, and the file keeps its name.
TEST(EndOpenWindows, PrintSetupsFileBrowserDropsARenameOnClose) {
    const RealWindows real;
    const Folder f;
    PrintChoices printer;
    printer.pdf = true;
    printer.file = QDir(f.tests).filePath(QStringLiteral("out.pdf"));
    const QString stored = QDir(f.tests).filePath(QStringLiteral("C1.CYC"));
    auto print = [] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()); };
    Steps s;
    s.Add([print] { return print() != nullptr && print()->isVisible(); }, [print] {
        QToolButton* browse = nullptr;
        for (QToolButton* b : print()->findChildren<QToolButton*>())
            if (b->isVisible() && b->isEnabled() && b->text() == QLatin1String("...")) browse = b;
        ASSERT_NE(browse, nullptr);
        browse->click();
    });
    s.Add([stored] { return Listed(stored); }, [stored] {
        Select(stored);
        Trigger("qt_rename_action");
    });
    s.Add([] { return Editor() != nullptr; }, [] { Editor()->setText(QStringLiteral("Renamed")); });
    s.Add([] { return true; }, [] { OpenFileDialog()->close(); });
    s.Add([print] { return print() != nullptr; }, [print] { print()->reject(); });
    s.Start();
    EXPECT_FALSE(PrintSetup(printer));
    EXPECT_TRUE(s.Done()) << "stopped at step " << s.At();
    EXPECT_EQ(f.Stored(), (QStringList{QStringLiteral("C1.CYC"), QStringLiteral("V1.VLT")}));
}

// An item edit that has ended (a rename typed and confirmed) leaves nothing to drop: the dialog's close
// says nothing about it.
TEST(EndOpenWindows, AnEndedEditIsLeftAlone) {
    QStringListModel model({QStringLiteral("a"), QStringLiteral("b")});
    QWidget window;
    QListView view(&window);
    view.setModel(&model);
    window.show();
    view.edit(model.index(0));
    auto* editor = view.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("renamed"));
    QMetaObject::invokeMethod(&view, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(&view, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        warnings << text;
    });
    DropItemEdits(&window);
    qInstallMessageHandler(before);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    EXPECT_EQ(model.data(model.index(0)).toString(), QStringLiteral("renamed"));
}
