// Print Setup and printing against a real print queue: a private scheduler with a PDF queue of its
// own, started here; each test is skipped, saying why, where it cannot start.
#include "common/programfont.h"
#include "platform/dialogs/printsetup.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/print/cupsqueue_testing.h"
#include "platform/print/pdftools_testing.h"
#include "platform/print/printer.h"
#include "reports/printingservice.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QSpinBox>
#include <QDoubleSpinBox>
#include <QTemporaryDir>
#include <QProcess>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>

using namespace print_testing;

namespace {

// Qt's own Print Setup dialog, shown (never on the screen) and closed by the test rather than run
// modally: what it shows as it opens is noted, then `act` works it and closes it.
class PlatformPrintSetup : public dialogs::ScopedScriptedDialogs {
public:
    struct Shown {
        QString printer;
        QString file;
        bool fileEnabled = false;
        QString pageSet;
        int copies = 0;
        QString notShown;  // what the dialog names under it as in force, not shown
    };
    std::function<void(QPrintDialog&)> act = [](QPrintDialog& d) { d.accept(); };

    bool PrintSetup(dialogs::PrintChoices& choices) override {
        return dialogs::RunPrintSetup(choices, nullptr, [this](QPrintDialog& d) {
            d.setAttribute(Qt::WA_DontShowOnScreen);
            d.show();
            Shown s;
            if (auto* c = d.findChild<QComboBox*>(QStringLiteral("printers"))) s.printer = c->currentText();
            if (auto* f = d.findChild<QLineEdit*>(QStringLiteral("filename"))) {
                s.file = f->text();
                s.fileEnabled = f->isEnabled();
            }
            if (auto* c = d.findChild<QComboBox*>(QStringLiteral("pageSetCombo"))) s.pageSet = c->currentText();
            if (auto* c = d.findChild<QSpinBox*>(QStringLiteral("copies"))) s.copies = c->value();
            if (auto* l = d.findChild<QLabel*>(QStringLiteral("notShown")); l && !l->isHidden()) s.notShown = l->text();
            shown.append(s);
            act(d);
            d.hide();
            return d.result();
        });
    }
    QList<Shown> shown;
};

void ChooseFile(QPrintDialog& d, const QString& file) {
    auto* printers = d.findChild<QComboBox*>(QStringLiteral("printers"));
    printers->setCurrentIndex(printers->count() - 1);
    d.findChild<QLineEdit*>(QStringLiteral("filename"))->setText(file);
}

void ChoosePageSet(QPrintDialog& d, const QString& set) {
    auto* c = d.findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
    c->setCurrentIndex(c->findText(set));
}

// A job of `pages` pages on the printer, each reading "Sheet n".
bool PrintPages(print::Printer& p, int pages) {
    for (int i = 1; i <= pages; ++i) {
        p.Print(QStringLiteral("Sheet %1").arg(i));
        p.NewPage();
    }
    return p.EndDoc();
}

// The "Sheet n" numbers on the pages of a PDF, in order.
QList<int> SheetsIn(const QString& pdf) {
    QList<int> out;
    static const QRegularExpression sheet(QStringLiteral("Sheet (\\d+)"));
    for (auto it = sheet.globalMatch(Run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})); it.hasNext();)
        out << it.next().captured(1).toInt();
    return out;
}

const ports::ListRows kRows{{"MaxRPM", "10000"}};

#define START_QUEUE(queue, ...)                                              \
    PrivateQueue queue{__VA_ARGS__};                                         \
    if (!queue.Started()) GTEST_SKIP() << "No private print queue: " << queue.WhyNot().toStdString()

}  // namespace

namespace {

// The program's printer and its printing, Print Setup on Qt's own dialog, and a PDF file to choose.
struct FileToChoose {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("setup.pdf"));
    PlatformPrintSetup setup;
    print::Printer printer;
    reports::PrintingService service{printer, QStringLiteral("Morvanel")};
    // Print Setup with "Print to File (PDF)" and the file chosen, then OK.
    void Choose() {
        setup.act = [this](QPrintDialog& d) {
            ChooseFile(d, file);
            d.accept();
        };
        service.PrintSetup();
    }
};

}  // namespace

// Print to File chosen with a file stays chosen: reopened, Print Setup shows it (not the queue), and
// an OK with nothing touched keeps printing into the file; no job goes to the queue.
TEST(PrintQueue, PrintToFileStaysChosenThroughAnUntouchedOK) {
    START_QUEUE(queue);
    FileToChoose c;
    ASSERT_FALSE(c.printer.Device().pdf);  // the queue is the default printer
    c.Choose();
    ASSERT_TRUE(c.printer.Device().pdf);
    c.service.PrintRegFileInfo(kRows);
    EXPECT_EQ(PdfPages(c.file), 1);

    c.setup.act = [](QPrintDialog& d) { d.accept(); };
    c.service.PrintSetup();
    ASSERT_EQ(c.setup.shown.size(), 2);
    EXPECT_EQ(c.setup.shown.last().printer, QString::fromLatin1(print::kPdfPrinterName));
    EXPECT_EQ(c.setup.shown.last().file, c.file);
    EXPECT_TRUE(c.setup.shown.last().fileEnabled);
    EXPECT_TRUE(c.printer.Device().pdf);
    EXPECT_EQ(c.printer.ChosenOutputFile(), c.file);
    QFile::remove(c.file);
    c.service.PrintRegFileInfo(kRows);
    EXPECT_EQ(PdfPages(c.file), 1);
    EXPECT_EQ(queue.Completed() + queue.Pending(), 0);
    EXPECT_FALSE(QFile::exists(queue.Output()));
    EXPECT_TRUE(c.setup.MessageTexts().isEmpty()) << c.setup.MessageTexts().join(QStringLiteral(" | ")).toStdString();
}

// The PDF file chosen once stays the program's through Print Setups and prints on a queue: "Print to
// File (PDF)" chosen again offers it, and takes it with nothing typed.
TEST(PrintQueue, ThePdfFileChosenStaysThroughPrintsOnAQueue) {
    START_QUEUE(queue);
    FileToChoose c;
    c.Choose();
    ASSERT_EQ(c.printer.ChosenOutputFile(), c.file);
    c.setup.act = [](QPrintDialog& d) {
        auto* printers = d.findChild<QComboBox*>(QStringLiteral("printers"));
        printers->setCurrentIndex(printers->findText(QString::fromLatin1(PrivateQueue::kName)));
        d.accept();
    };
    c.service.PrintSetup();
    ASSERT_FALSE(c.printer.Device().pdf);
    c.service.PrintRegFileInfo(kRows);
    ASSERT_TRUE(queue.WaitForJobs());

    QString offered;
    c.setup.act = [&offered](QPrintDialog& d) {
        auto* printers = d.findChild<QComboBox*>(QStringLiteral("printers"));
        printers->setCurrentIndex(printers->count() - 1);
        offered = d.findChild<QLineEdit*>(QStringLiteral("filename"))->text();
        d.accept();
    };
    c.service.PrintSetup();
    EXPECT_EQ(c.setup.shown.last().printer, QString::fromLatin1(PrivateQueue::kName));
    EXPECT_EQ(offered.toStdString(), c.file.toStdString());
    EXPECT_TRUE(c.printer.Device().pdf);
    EXPECT_EQ(c.printer.ChosenOutputFile().toStdString(), c.file.toStdString());
    c.service.PrintRegFileInfo(kRows);
    EXPECT_EQ(PdfPages(c.file), 1);
    EXPECT_TRUE(c.setup.MessageTexts().isEmpty()) << c.setup.MessageTexts().join(QStringLiteral(" | ")).toStdString();
}

// The paper in force is the paper of the job, through an untouched Print Setup as before it: Letter
// on a queue whose own paper is A3.
TEST(PrintQueue, ThePaperInForceStaysThroughAnUntouchedOK) {
    START_QUEUE(queue, QStringLiteral("A3"));
    PlatformPrintSetup setup;
    print::Printer printer;
    ASSERT_EQ(print::SystemPaperSources().printerPaper()->id(), QPageSize::A3);
    ASSERT_TRUE(printer.SetSetup(print::SetupOn(QPageSize(QPageSize::Letter))));
    reports::PrintingService service{printer, QStringLiteral("Morvanel")};
    ASSERT_TRUE(PrintPages(printer, 1));
    ASSERT_TRUE(queue.WaitForJobs());
    EXPECT_EQ(PdfPageSizes(queue.Output()), (QList<QSizeF>{QSizeF(612, 792)}));

    service.PrintSetup();
    EXPECT_EQ(printer.Setup().layout.pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(printer.Setup().layout.pageSize().key(), QStringLiteral("Letter"));  // not the queue's "AnsiA"
    // Properties were not opened: Letter stays, and nothing is asked.
    EXPECT_TRUE(setup.MessageTexts().isEmpty()) << setup.MessageTexts().join(QStringLiteral(" | ")).toStdString();
    queue.ClearOutput();
    ASSERT_TRUE(PrintPages(printer, 1));
    ASSERT_TRUE(queue.WaitForJobs());
    EXPECT_EQ(PdfPageSizes(queue.Output()), (QList<QSizeF>{QSizeF(612, 792)}));

    // Two copies chosen: the queue makes them.
    setup.act = [](QPrintDialog& d) {
        d.findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(2);
        d.accept();
    };
    service.PrintSetup();
    queue.ClearOutput();
    ASSERT_TRUE(PrintPages(printer, 1));
    ASSERT_TRUE(queue.WaitForJobs());
    EXPECT_EQ(SheetsIn(queue.Output()), (QList<int>{1, 1}));
}

// A page set in force is shown when Print Setup reopens; Cancel and an untouched OK keep it, and the
// queue prints only those pages. Pages per sheet in force are kept by an untouched OK, unasked.
TEST(PrintQueue, PageSetAndPagesPerSheetInForceReachEveryJob) {
    START_QUEUE(queue);
    PlatformPrintSetup setup;
    print::Printer printer;
    reports::PrintingService service{printer, QStringLiteral("Morvanel")};
    setup.act = [](QPrintDialog& d) {
        ChoosePageSet(d, QStringLiteral("Even Pages"));
        d.accept();
    };
    service.PrintSetup();
    ASSERT_TRUE(PrintPages(printer, 6));
    ASSERT_TRUE(queue.WaitForJobs());
    EXPECT_EQ(SheetsIn(queue.Output()), (QList<int>{2, 4, 6}));

    setup.act = [](QPrintDialog& d) {
        d.findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(4);
        d.reject();
    };
    service.PrintSetup();
    EXPECT_EQ(setup.shown.last().pageSet, QStringLiteral("Even Pages"));
    EXPECT_EQ(printer.Setup().copies, 1);
    setup.act = [](QPrintDialog& d) { d.accept(); };
    service.PrintSetup();
    EXPECT_EQ(setup.shown.last().pageSet, QStringLiteral("Even Pages"));
    queue.ClearOutput();
    ASSERT_TRUE(PrintPages(printer, 6));
    ASSERT_TRUE(queue.WaitForJobs());
    EXPECT_EQ(SheetsIn(queue.Output()), (QList<int>{2, 4, 6}));
    EXPECT_TRUE(setup.MessageTexts().isEmpty()) << setup.MessageTexts().join(QStringLiteral(" | ")).toStdString();

    // Two pages per sheet in force, and every page again: an untouched OK keeps them, asking nothing.
    setup.act = [](QPrintDialog& d) {
        ChoosePageSet(d, QStringLiteral("All Pages"));
        d.accept();
    };
    service.PrintSetup();
    dialogs::PrintChoices twoUp = printer.Choices();
    twoUp.queueOptions.insert(QStringLiteral("number-up"), QStringLiteral("2"));
    ASSERT_TRUE(printer.SetChoices(twoUp));
    setup.act = [](QPrintDialog& d) { d.accept(); };
    service.PrintSetup();
    EXPECT_TRUE(setup.MessageTexts().isEmpty()) << setup.MessageTexts().join(QStringLiteral(" | ")).toStdString();
    queue.ClearOutput();
    ASSERT_TRUE(PrintPages(printer, 6));
    ASSERT_TRUE(queue.WaitForJobs());
    EXPECT_EQ(PdfPages(queue.Output()), 3);
    EXPECT_EQ(SheetsIn(queue.Output()), (QList<int>{1, 2, 3, 4, 5, 6}));
}

namespace {

// One choice; the paper is one of them, the custom paper's, and the named papers each on a test of
// their own.
struct ChoiceCase {
    const char* what;
    bool queueOnly;  // a choice of the queue's
    std::function<void(dialogs::PrintChoices&)> choose;
};

const ChoiceCase kChoiceCases[] = {
    {"custom paper 60 x 200 mm", false,
     [](dialogs::PrintChoices& c) { c.layout.setPageSize(QPageSize(QSizeF(60, 200), QPageSize::Millimeter, QStringLiteral("Narrow"))); }},
    {"landscape", false, [](dialogs::PrintChoices& c) { c.layout.setOrientation(QPageLayout::Landscape); }},
    {"margins 50 mm", false,
     [](dialogs::PrintChoices& c) {
         c.layout.setUnits(QPageLayout::Millimeter);
         c.layout.setMargins(QMarginsF(50, 50, 50, 50));
     }},
    {"3 copies", false, [](dialogs::PrintChoices& c) { c.copies = 3; }},
    {"collate", false, [](dialogs::PrintChoices& c) { c.collate = true; }},
    {"two-sided, long edge", false, [](dialogs::PrintChoices& c) { c.duplex = QPrinter::DuplexLongSide; }},
    {"grayscale", false, [](dialogs::PrintChoices& c) { c.color = QPrinter::GrayScale; }},
    {"reverse order", false, [](dialogs::PrintChoices& c) { c.order = QPrinter::LastPageFirst; }},
    {"pages 2 to 3", false,
     [](dialogs::PrintChoices& c) {
         c.range = QPrinter::PageRange;
         c.pages.addRange(2, 3);
     }},
    {"page set odd", true, [](dialogs::PrintChoices& c) { c.queueOptions.insert(QStringLiteral("page-set"), QStringLiteral("odd")); }},
    {"4 pages per sheet, bottom to top", true,
     [](dialogs::PrintChoices& c) {
         c.queueOptions.insert(QStringLiteral("number-up"), QStringLiteral("4"));
         c.queueOptions.insert(QStringLiteral("number-up-layout"), QStringLiteral("btlr"));
     }},
    {"billing information", true,
     [](dialogs::PrintChoices& c) { c.queueOptions.insert(QStringLiteral("job-billing"), QStringLiteral("Rig 7")); }},
    {"advanced: PDF version 1.4", true, [](dialogs::PrintChoices& c) { c.queueOptions.insert(QStringLiteral("PDFVer"), QStringLiteral("1.4")); }},
};

// The choices of the private queue, or of the PDF file printer with a file.
dialogs::PrintChoices InForceOn(bool queue) {
    dialogs::PrintChoices c;
    c.pdf = !queue;
    if (queue) c.printerName = QString::fromLatin1(PrivateQueue::kName);
    else c.file = QStringLiteral("/tmp/kept.pdf");
    c.layout = print::SetupOn(QPageSize(QPageSize::A4)).layout;
    return c;
}
// Choices as a printer holds them (its units and minimum margins).
dialogs::PrintChoices Held(const dialogs::PrintChoices& c) {
    QPrinter printer(QPrinter::HighResolution);
    dialogs::ApplyChoices(printer, c);
    dialogs::PrintChoices held = dialogs::ChoicesOf(printer);
    held.file = c.file;
    return held;
}

// Every choice in force at once, Print Setup opened over them and closed by `close`: the choices that
// differ afterwards from what was in force.
QStringList RoundTrip(bool queue, const std::function<void(QPrintDialog&)>& close) {
    dialogs::PrintChoices inForce = InForceOn(queue);
    for (const ChoiceCase& c : kChoiceCases)
        if (queue || !c.queueOnly) c.choose(inForce);
    inForce = Held(inForce);
    dialogs::PrintSetupRound round(inForce, nullptr);
    round.Dialog().setAttribute(Qt::WA_DontShowOnScreen);
    round.Dialog().show();
    close(round.Dialog());
    round.Dialog().hide();
    round.Finish(round.Dialog().result() == QDialog::Accepted);
    return dialogs::Differences(inForce, round.Chosen());
}

}  // namespace

// Every choice of Print Setup and its Properties in force stays in force through a Cancel and
// through an OK with nothing touched, on the PDF file printer and on a queue.
TEST(PrintQueue, EveryChoiceInForceStaysThroughCancelAndAnUntouchedOK) {
    // Cancel after another printer was chosen in the list (where there is another).
    const auto cancel = [](QPrintDialog& d) {
        auto* printers = d.findChild<QComboBox*>(QStringLiteral("printers"));
        printers->setCurrentIndex(printers->currentIndex() == 0 ? printers->count() - 1 : 0);
        d.reject();
    };
    const auto ok = [](QPrintDialog& d) { d.accept(); };
    EXPECT_EQ(RoundTrip(false, cancel), QStringList());
    EXPECT_EQ(RoundTrip(false, ok), QStringList());
    START_QUEUE(queue);
    EXPECT_EQ(RoundTrip(false, cancel), QStringList());
    EXPECT_EQ(RoundTrip(false, ok), QStringList());
    EXPECT_EQ(RoundTrip(true, cancel), QStringList());
    EXPECT_EQ(RoundTrip(true, ok), QStringList());
}

namespace {

// Opens the Properties of Print Setup's dialog and hands them to `work`, which closes them. They are
// a modal window of Qt's dialog: worked from a timer, and rejected at the latest after 10 s.
void OnProperties(QPrintDialog& dialog, const std::function<void(QDialog&)>& work) {
    qApp->setProperty("realModalWindows", true);
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* properties = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!properties || properties == &dialog) return;
        if (waited.elapsed() > 10000) properties->reject();
        else if (properties->isVisible()) work(*properties);
    });
    poll.start(50);
    dialog.findChild<QPushButton*>(QStringLiteral("properties"))->click();
    poll.stop();
    qApp->setProperty("realModalWindows", false);
}

// What the Properties show of the paper, the pages per sheet and their order and the billing.
std::string PropertiesShown(QDialog& properties) {
    QStringList shown;
    for (const char* name : {"pageSizeCombo", "pagesPerSheetCombo", "pagesPerSheetLayoutCombo"})
        if (auto* c = properties.findChild<QComboBox*>(QLatin1String(name))) shown << c->currentText();
    if (auto* billing = properties.findChild<QLineEdit*>(QStringLiteral("jobBillingLineEdit"))) shown << billing->text();
    return shown.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace

// The Properties of a queue open on the paper, the pages per sheet and their order and the billing
// information in force, not on the queue's own paper and one page a sheet; Properties cancelled and
// opened again in the same Print Setup show them still, and so does the OK after them. What an OK of
// the Properties took stays after a later Cancel of them.
TEST(PrintQueue, PropertiesOpenOnWhatIsInForce) {
    START_QUEUE(queue);
    dialogs::PrintChoices inForce = InForceOn(true);
    inForce.layout.setPageSize(QPageSize(QPageSize::Letter));
    inForce.queueOptions.insert(QStringLiteral("number-up"), QStringLiteral("4"));
    inForce.queueOptions.insert(QStringLiteral("number-up-layout"), QStringLiteral("btlr"));
    inForce.queueOptions.insert(QStringLiteral("job-billing"), QStringLiteral("Rig 7"));
    const std::string expected = "US Letter | 4 (2x2) | Bottom to Top, Left to Right | Rig 7";
    dialogs::ScopedScriptedDialogs scripted;
    {
        dialogs::PrintSetupRound round(inForce, nullptr);
        round.Dialog().setAttribute(Qt::WA_DontShowOnScreen);
        round.Dialog().show();
        std::vector<std::string> shown;
        const auto cancel = [&shown](QDialog& properties) {
            shown.push_back(PropertiesShown(properties));
            properties.reject();
        };
        OnProperties(round.Dialog(), cancel);
        OnProperties(round.Dialog(), cancel);
        EXPECT_EQ(shown, (std::vector<std::string>{expected, expected}));
        round.Dialog().accept();
        round.Dialog().hide();
        EXPECT_TRUE(round.Finish(true));
        const dialogs::PrintChoices after = round.Chosen();
        inForce = after;
        EXPECT_EQ(after.queueOptions.value(QStringLiteral("number-up")), QStringLiteral("4"));
        EXPECT_EQ(after.queueOptions.value(QStringLiteral("number-up-layout")), QStringLiteral("btlr"));
        EXPECT_EQ(after.queueOptions.value(QStringLiteral("job-billing")), QStringLiteral("Rig 7"));
        EXPECT_EQ(after.layout.pageSize().id(), QPageSize::Letter);
    }
    {
        dialogs::PrintSetupRound round(inForce, nullptr);
        round.Dialog().setAttribute(Qt::WA_DontShowOnScreen);
        round.Dialog().show();
        OnProperties(round.Dialog(), [](QDialog& properties) {
            auto* perSheet = properties.findChild<QComboBox*>(QStringLiteral("pagesPerSheetCombo"));
            perSheet->setCurrentIndex(perSheet->findText(QStringLiteral("2 (2x1)")));
            properties.accept();
        });
        std::string shown;
        OnProperties(round.Dialog(), [](QDialog& properties) {
            properties.findChild<QLineEdit*>(QStringLiteral("jobBillingLineEdit"))->setText(QStringLiteral("Rig 9"));
            properties.reject();
        });
        OnProperties(round.Dialog(), [&shown](QDialog& properties) {
            shown = PropertiesShown(properties);
            properties.reject();
        });
        EXPECT_EQ(shown, "US Letter | 2 (2x1) | Bottom to Top, Left to Right | Rig 7");
        round.Dialog().accept();
        round.Dialog().hide();
        EXPECT_TRUE(round.Finish(true));
        EXPECT_EQ(round.Chosen().queueOptions.value(QStringLiteral("number-up")), QStringLiteral("2"));
    }
}

namespace {
QStringList* qtMessages = nullptr;
void NoteMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (qtMessages) *qtMessages << message;
}
}  // namespace

// The sample sheet of the Properties is drawn, in the program's font (set in pixels), without asking
// for a type size below 0, on a narrow paper as on any.
TEST(PrintQueue, PropertiesDrawTheirSampleSheetInAPositiveTypeSize) {
    const QFont font = QApplication::font();
    QApplication::setFont(common::ProgramFont());
    dialogs::PrintChoices inForce = InForceOn(false);
    inForce.layout.setPageSize(QPageSize(QSizeF(60, 200), QPageSize::Millimeter, QStringLiteral("Narrow")));
    dialogs::PrintSetupRound round(inForce, nullptr);
    round.Dialog().setAttribute(Qt::WA_DontShowOnScreen);
    round.Dialog().show();
    QStringList messages;
    qtMessages = &messages;
    const QtMessageHandler before = qInstallMessageHandler(NoteMessage);
    QImage sheet;
    OnProperties(round.Dialog(), [&sheet](QDialog& properties) {
        if (QWidget* box = properties.findChild<QWidget*>(QStringLiteral("preview")))
            if (QWidget* drawn = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0)) sheet = drawn->grab().toImage();
        properties.reject();
    });
    qInstallMessageHandler(before);
    qtMessages = nullptr;
    round.Dialog().reject();
    round.Dialog().hide();
    round.Finish(false);
    QApplication::setFont(font);
    EXPECT_FALSE(messages.join(QLatin1Char('\n')).contains(QStringLiteral("QFont"))) << messages.join(QLatin1Char('\n')).toStdString();
    // The sheet is drawn: a light page on the box's own colour, the page's text on it.
    ASSERT_FALSE(sheet.isNull());
    const QRgb light = QApplication::palette().light().color().rgb();
    int onPage = 0;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) onPage += sheet.pixel(x, y) == light ? 1 : 0;
    const double share = double(onPage) / (sheet.width() * sheet.height());
    EXPECT_GT(share, 0.2);
    EXPECT_LT(share, 0.9);
}

// The paper a queue names by another name of a standard size is that standard paper.
TEST(PrintQueue, TheQueuesPaperIsTheNamedPaper) {
    START_QUEUE(queue, QStringLiteral("AnsiA"));
    const std::optional<QPageSize> paper = print::SystemPaperSources().printerPaper();
    ASSERT_TRUE(paper);
    EXPECT_EQ(paper->key(), QStringLiteral("Letter"));
    EXPECT_EQ(paper->id(), QPageSize::Letter);
}


// A paper of no standard size in force shows in the Properties of a queue as the "Custom" entry with
// its sides, not as the queue's own paper: cancelled and opened again they show it still, and an OK
// of them keeps it without a question.
TEST(PrintQueue, PropertiesShowACustomPaperInForce) {
    START_QUEUE(queue);
    dialogs::PrintChoices inForce = InForceOn(true);
    inForce.layout.setPageSize(QPageSize(QSizeF(60, 200), QPageSize::Millimeter, QStringLiteral("Narrow")));
    inForce.layout.setOrientation(QPageLayout::Landscape);
    inForce = Held(inForce);
    dialogs::ScopedScriptedDialogs scripted;
    dialogs::PrintSetupRound round(inForce, nullptr);
    round.Dialog().setAttribute(Qt::WA_DontShowOnScreen);
    round.Dialog().show();
    // The paper and its sides in millimetres, as the Properties show them.
    const auto paperShown = [](QDialog& properties) {
        properties.findChild<QComboBox*>(QStringLiteral("unitCombo"))->setCurrentIndex(0);
        const auto side = [&properties](const char* name) {
            return QString::number(properties.findChild<QDoubleSpinBox*>(QLatin1String(name))->value(), 'f', 1);
        };
        return QStringList{properties.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"))->currentText(), side("pageWidth"),
                           side("pageHeight")}
            .join(QStringLiteral(" | "))
            .toStdString();
    };
    const std::string expected = QStringLiteral("%1 | 200.0 | 60.0").arg(QPrintDialog::tr("Custom")).toStdString();
    std::vector<std::string> shown;
    for (const bool ok : {false, false, true})
        OnProperties(round.Dialog(), [&](QDialog& properties) {
            shown.push_back(paperShown(properties));
            if (ok) properties.accept();
            else properties.reject();
        });
    EXPECT_EQ(shown, (std::vector<std::string>{expected, expected, expected}));
    round.Dialog().accept();
    round.Dialog().hide();
    EXPECT_TRUE(round.Finish(true));
    EXPECT_EQ(dialogs::Differences(inForce, round.Chosen()), QStringList());
    EXPECT_TRUE(scripted.MessageTexts().isEmpty()) << scripted.MessageTexts().join(QStringLiteral(" | ")).toStdString();
}

namespace {

// The paper every job starts on where the locale measures in inches, and where it measures in metres.
struct LocaleCase {
    const char* lang;
    QPageSize::PageSizeId paper;
};
const LocaleCase kLocales[] = {{"en_US.UTF-8", QPageSize::Letter}, {"de_DE.UTF-8", QPageSize::A4}};

// The locale named for the paper while it lives.
class PaperLocale {
public:
    explicit PaperLocale(const char* lang) : lang_(qgetenv("LANG")), all_(qgetenv("LC_ALL")), paper_(qgetenv("LC_PAPER")) {
        qunsetenv("LC_ALL");
        qunsetenv("LC_PAPER");
        qputenv("LANG", lang);
    }
    ~PaperLocale() {
        qputenv("LANG", lang_);
        qputenv("LC_ALL", all_);
        qputenv("LC_PAPER", paper_);
    }

private:
    QByteArray lang_, all_, paper_;
};

// Properties opened and OK'd as they show.
void PropertiesOK(QPrintDialog& d) {
    OnProperties(d, [](QDialog& properties) { properties.accept(); });
    d.accept();
}

}  // namespace

// Every choice in force stays in force through an untouched OK, through Properties OK'd untouched and
// through a Cancel, on the paper of a locale in inches and of one in metres, on an A4 queue and on the
// PDF file printer: nothing is asked.
TEST(PrintQueue, EveryChoiceStaysThroughAnUntouchedOKPropertiesOKAndCancelUnderEitherLocale) {
    START_QUEUE(queue);
    const struct {
        const char* what;
        std::function<void(QPrintDialog&)> close;
    } closes[] = {{"untouched OK", [](QPrintDialog& d) { d.accept(); }},
                  {"Properties OK", PropertiesOK},
                  {"Cancel", [](QPrintDialog& d) { d.reject(); }}};
    for (const LocaleCase& l : kLocales) {
        const PaperLocale locale(l.lang);
        for (const bool onQueue : {true, false}) {
            for (const auto& close : closes) {
                SCOPED_TRACE(std::string(l.lang) + (onQueue ? ", queue, " : ", PDF file, ") + close.what);
                dialogs::ScopedScriptedDialogs scripted;
                dialogs::PrintChoices inForce = InForceOn(onQueue);
                inForce.layout.setPageSize(QPageSize(l.paper));
                for (const ChoiceCase& c : kChoiceCases)
                    if ((onQueue || !c.queueOnly) && QLatin1String(c.what) != QLatin1String("custom paper 60 x 200 mm")) c.choose(inForce);
                inForce = Held(inForce);
                dialogs::PrintSetupRound round(inForce, nullptr);
                round.Dialog().setAttribute(Qt::WA_DontShowOnScreen);
                round.Dialog().show();
                close.close(round.Dialog());
                round.Dialog().hide();
                round.Finish(round.Dialog().result() == QDialog::Accepted);
                EXPECT_EQ(dialogs::Differences(inForce, round.Chosen()), QStringList());
                EXPECT_TRUE(scripted.MessageTexts().isEmpty()) << scripted.MessageTexts().join(QStringLiteral(" | ")).toStdString();
            }
        }
    }
}

// The paper every job starts on under a locale stays through Print Setup OK'd untouched twice on an
// A4 queue: nothing is asked and the job is on that paper.
TEST(PrintQueue, ThePaperOfTheLocaleStaysThroughUntouchedOKs) {
    START_QUEUE(queue);
    for (const LocaleCase& l : kLocales) {
        SCOPED_TRACE(l.lang);
        const PaperLocale locale(l.lang);
        PlatformPrintSetup setup;
        print::Printer printer;
        ASSERT_TRUE(printer.SetSetup(print::SetupOn(QPageSize(l.paper))));
        reports::PrintingService service{printer, QStringLiteral("Morvanel")};
        service.PrintSetup();
        service.PrintSetup();
        EXPECT_TRUE(setup.MessageTexts().isEmpty()) << setup.MessageTexts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(printer.Setup().layout.pageSize().id(), l.paper);
        queue.ClearOutput();
        ASSERT_TRUE(PrintPages(printer, 1));
        ASSERT_TRUE(queue.WaitForJobs());
        const QSizeF points = QPageSize(l.paper).size(QPageSize::Point);
        EXPECT_EQ(PdfPageSizes(queue.Output()), (QList<QSizeF>{QSizeF(std::round(points.width()), std::round(points.height()))}));
    }
}

// What the operator chooses in Properties is what prints, without a question: one page a sheet where
// two were in force, A4 where US Legal was.
TEST(PrintQueue, AChoiceMadeInPropertiesIsTheChoiceKept) {
    START_QUEUE(queue);
    const struct {
        const char* what;
        std::function<void(dialogs::PrintChoices&)> inForce;
        const char* combo;
        const char* chosen;
        int sheets;           // of a job of 4 pages
        QSizeF sheet;         // points
    } cases[] = {
        {"1 (1x1) where 2 a sheet were in force",
         [](dialogs::PrintChoices& c) { c.queueOptions.insert(QStringLiteral("number-up"), QStringLiteral("2")); }, "pagesPerSheetCombo",
         "1 (1x1)", 4, QSizeF(595, 842)},
        {"A4 where US Legal was in force", [](dialogs::PrintChoices& c) { c.layout.setPageSize(QPageSize(QPageSize::Legal)); },
         "pageSizeCombo", "A4", 4, QSizeF(595, 842)},
        {"2 (2x1) where 1 a sheet was in force", [](dialogs::PrintChoices&) {}, "pagesPerSheetCombo", "2 (2x1)", 2, QSizeF(595, 842)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlatformPrintSetup setup;
        print::Printer printer;
        dialogs::PrintChoices inForce = printer.Choices();
        ASSERT_FALSE(inForce.pdf);
        inForce.layout.setPageSize(QPageSize(QPageSize::A4));
        c.inForce(inForce);
        ASSERT_TRUE(printer.SetChoices(inForce));
        reports::PrintingService service{printer, QStringLiteral("Morvanel")};
        setup.act = [&c](QPrintDialog& d) {
            OnProperties(d, [&c](QDialog& properties) {
                auto* combo = properties.findChild<QComboBox*>(QLatin1String(c.combo));
                combo->setCurrentIndex(combo->findText(QLatin1String(c.chosen)));
                properties.accept();
            });
            d.accept();
        };
        service.PrintSetup();
        EXPECT_TRUE(setup.MessageTexts().isEmpty()) << setup.MessageTexts().join(QStringLiteral(" | ")).toStdString();
        queue.ClearOutput();
        ASSERT_TRUE(PrintPages(printer, 4));
        ASSERT_TRUE(queue.WaitForJobs());
        const QList<QSizeF> sheets = PdfPageSizes(queue.Output());
        EXPECT_EQ(sheets.size(), c.sheets);
        EXPECT_EQ(sheets.value(0), c.sheet);
    }
}

// Pages from 2 to 3 chosen on a queue reach the queue as its page range: the job prints those pages,
// and nothing is told; Print Setup reopened shows them.
TEST(PrintQueue, APageRangeReachesTheQueue) {
    START_QUEUE(queue);
    PlatformPrintSetup setup;
    print::Printer printer;
    reports::PrintingService service{printer, QStringLiteral("Morvanel")};
    QPair<int, int> shown;
    setup.act = [](QPrintDialog& d) {
        d.findChild<QRadioButton*>(QStringLiteral("printRange"))->setChecked(true);
        d.findChild<QSpinBox*>(QStringLiteral("from"))->setValue(2);
        d.findChild<QSpinBox*>(QStringLiteral("to"))->setValue(3);
        d.accept();
    };
    service.PrintSetup();
    EXPECT_TRUE(setup.MessageTexts().isEmpty()) << setup.MessageTexts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(PrintPages(printer, 7));
    ASSERT_TRUE(queue.WaitForJobs());
    EXPECT_EQ(SheetsIn(queue.Output()), (QList<int>{2, 3}));

    setup.act = [&shown](QPrintDialog& d) {
        if (d.findChild<QRadioButton*>(QStringLiteral("printRange"))->isChecked())
            shown = {d.findChild<QSpinBox*>(QStringLiteral("from"))->value(), d.findChild<QSpinBox*>(QStringLiteral("to"))->value()};
        d.accept();
    };
    service.PrintSetup();
    EXPECT_EQ(shown, (QPair<int, int>{2, 3}));
    queue.ClearOutput();
    ASSERT_TRUE(PrintPages(printer, 7));
    ASSERT_TRUE(queue.WaitForJobs());
    EXPECT_EQ(SheetsIn(queue.Output()), (QList<int>{2, 3}));
}

// A queue chosen in place of the PDF file printer keeps the paper in force where it has it (A4, on a
// queue whose own paper is A3), and tells where it has not (A3 Extra): the job is on the queue's paper.
TEST(PrintQueue, AnotherPrinterKeepsThePaperInForceOrTellsItHasItNot) {
    START_QUEUE(queue, QStringLiteral("A3"));
    const struct {
        QPageSize::PageSizeId inForce;
        QSizeF sheet;  // points
        bool told;
    } cases[] = {{QPageSize::A4, QSizeF(595, 842), false}, {QPageSize::A3Extra, QSizeF(842, 1191), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QPageSize::name(c.inForce).toStdString());
        PlatformPrintSetup setup;
        print::Printer printer{print::InstalledPrinters().constLast()};
        ASSERT_TRUE(printer.SetSetup(print::SetupOn(QPageSize(c.inForce))));
        reports::PrintingService service{printer, QStringLiteral("Morvanel")};
        setup.act = [](QPrintDialog& d) {
            auto* printers = d.findChild<QComboBox*>(QStringLiteral("printers"));
            printers->setCurrentIndex(printers->findText(QString::fromLatin1(PrivateQueue::kName)));
            d.accept();
        };
        service.PrintSetup();
        ASSERT_FALSE(printer.Device().pdf);
        const QStringList told =
            c.told ? QStringList{QString::fromLatin1(reports::kChoicesNotKeptText) + QStringLiteral("\r\n") +
                                 QString::fromLatin1(reports::kPaperNotOnQueueText)
                                     .arg(QString::fromLatin1(PrivateQueue::kName), QStringLiteral("A3 Extra"), QStringLiteral("A3"))}
                   : QStringList();
        EXPECT_EQ(setup.MessageTexts(), told);
        queue.ClearOutput();
        ASSERT_TRUE(PrintPages(printer, 1));
        ASSERT_TRUE(queue.WaitForJobs());
        EXPECT_EQ(PdfPageSizes(queue.Output()), QList<QSizeF>{c.sheet});
    }
}

// Print to File in force with no file yet: Print Setup OK'd untouched asks nothing and takes the file
// the dialog offers, which the next print writes.
TEST(PrintQueue, PrintToFileWithoutAFileTakesTheOfferedFileUnasked) {
    QTemporaryDir dir;
    PlatformPrintSetup setup;
    print::Printer printer{print::InstalledPrinters().constLast()};
    ASSERT_TRUE(printer.ChosenOutputFile().isEmpty());
    reports::PrintingService service{printer, QStringLiteral("Morvanel")};
    const QString offered = dir.filePath(QStringLiteral("offered.pdf"));
    setup.act = [&offered](QPrintDialog& d) {
        // The dialog's own offer, as it would name one.
        d.findChild<QLineEdit*>(QStringLiteral("filename"))->setText(offered);
        d.accept();
    };
    service.PrintSetup();
    EXPECT_TRUE(setup.MessageTexts().isEmpty()) << setup.MessageTexts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(printer.ChosenOutputFile(), offered);
    service.PrintRegFileInfo(kRows);
    EXPECT_EQ(PdfPages(offered), 1);
}

// A choice in force that the dialog cannot show is named under it and stays in force: a page set on
// the PDF file printer, whose list Qt disables.
TEST(PrintQueue, AChoiceTheDialogCannotShowIsNamedUnderItAndStays) {
    QTemporaryDir dir;
    PlatformPrintSetup setup;
    print::Printer printer{print::InstalledPrinters().constLast()};
    dialogs::PrintChoices inForce = printer.Choices();
    inForce.file = dir.filePath(QStringLiteral("kept.pdf"));
    inForce.queueOptions.insert(QStringLiteral("page-set"), QStringLiteral("odd"));
    ASSERT_TRUE(printer.SetChoices(inForce));
    reports::PrintingService service{printer, QStringLiteral("Morvanel")};
    service.PrintSetup();
    ASSERT_EQ(setup.shown.size(), 1);
    EXPECT_EQ(setup.shown.first().notShown, QString::fromLatin1(dialogs::kNotShownText) + QStringLiteral(" Page Set: Odd Pages"));
    EXPECT_EQ(printer.Choices().queueOptions.value(QStringLiteral("page-set")), QStringLiteral("odd"));
    EXPECT_TRUE(setup.MessageTexts().isEmpty()) << setup.MessageTexts().join(QStringLiteral(" | ")).toStdString();
}

// The choices of a queue in force while the PDF file printer is chosen (page set, pages per sheet and
// their order, billing, an advanced option) stay for the next queue through an untouched OK, an OK of
// the Properties and a Cancel: the PDF file printer gives none of them back.
TEST(PrintQueue, AQueuesChoicesStayWhileThePdfFilePrinterIsChosen) {
    const struct {
        const char* what;
        std::function<void(QPrintDialog&)> close;
    } closes[] = {{"untouched OK", [](QPrintDialog& d) { d.accept(); }},
                  {"Properties OK", PropertiesOK},
                  {"Cancel", [](QPrintDialog& d) { d.reject(); }}};
    for (const auto& close : closes) {
        SCOPED_TRACE(close.what);
        dialogs::ScopedScriptedDialogs scripted;
        dialogs::PrintChoices inForce = InForceOn(false);
        for (const ChoiceCase& c : kChoiceCases)
            if (c.queueOnly) c.choose(inForce);
        dialogs::PrintSetupRound round(inForce, nullptr);
        round.Dialog().setAttribute(Qt::WA_DontShowOnScreen);
        round.Dialog().show();
        close.close(round.Dialog());
        round.Dialog().hide();
        round.Finish(round.Dialog().result() == QDialog::Accepted);
        EXPECT_EQ(dialogs::Differences(inForce, round.Chosen()), QStringList());
    }
}

// A range of pages in force on a queue that holds none of a print's pages prints nothing and says
// so, as a print not completed; one that passes the print's last page prints the pages it holds.
TEST(PrintQueue, APageRangePastTheLastPageIsToldNotPrintedSilently) {
    START_QUEUE(queue);
    const struct {
        int from, to;
        QList<int> sheets;  // of a print of 3 pages; none: told
    } cases[] = {{5, 9, {}}, {4, 4, {}}, {2, 9, {2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "-" + std::to_string(c.to));
        dialogs::ScopedScriptedDialogs scripted;
        print::Printer printer;
        dialogs::PrintChoices choices = printer.Choices();
        ASSERT_FALSE(choices.pdf);
        choices.range = QPrinter::PageRange;
        choices.pages.addRange(c.from, c.to);
        ASSERT_TRUE(printer.SetChoices(choices));
        queue.ClearOutput();
        const int before = queue.Completed();
        if (!c.sheets.isEmpty()) {
            ASSERT_TRUE(PrintPages(printer, 3)) << printer.LastError().toStdString();
            ASSERT_TRUE(queue.WaitForJobs());
            EXPECT_EQ(SheetsIn(queue.Output()), c.sheets);
            continue;
        }
        EXPECT_FALSE(PrintPages(printer, 3));
        EXPECT_EQ(printer.LastError().toStdString(),
                  QStringLiteral("This print has 3 pages; none of them is in the range of pages chosen in Print Setup (%1).")
                      .arg(choices.pages.toString())
                      .toStdString());
        EXPECT_EQ(queue.Completed() + queue.Pending(), before);
    }
    // A one-page listing through the program's printing, where a range from page 2 is in force.
    PlatformPrintSetup setup;
    print::Printer printer;
    dialogs::PrintChoices choices = printer.Choices();
    choices.range = QPrinter::PageRange;
    choices.pages.addRange(2, 3);
    ASSERT_TRUE(printer.SetChoices(choices));
    reports::PrintingService service{printer, QStringLiteral("Morvanel")};
    const int before = queue.Completed();
    service.PrintRegFileInfo(kRows);
    ASSERT_EQ(setup.MessageTexts().size(), 1);
    EXPECT_TRUE(setup.MessageTexts().first().contains(
        QStringLiteral("This print has 1 page; none of them is in the range of pages chosen in Print Setup (2-3).")))
        << setup.MessageTexts().first().toStdString();
    EXPECT_EQ(queue.Completed() + queue.Pending(), before);
}
