#pragma once
// The printer dialog as the Print Setup commands show it: it chooses the printer and its settings and
// prints nothing, so it is titled "Print Setup" and its confirm button reads "OK". An existing file
// chosen in it is asked about by the printer as the first print into it starts, not by the dialog.
//
// It opens on what the printer holds and an OK that changes nothing changes nothing. Qt's dialog
// picks the queue, the paper and the Properties' choices afresh as it opens; what it can be made to
// show is put back on it as it opens, and what it still shows otherwise than in force (its untouched
// answer, taken from a twin of the dialog that nobody sees) is kept as it was when the dialog gives it
// back untouched. Cancel puts everything back.
#include <QMap>
#include <QPageLayout>
#include <QPageRanges>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPrintDialog;
class QWidget;

namespace dialogs {

// The least type printed text shrinks to where it is wider than its place, points (the pages' and
// the Properties' sample sheet's).
inline constexpr double kLeastPrintedTextSize = 6;

void MakePrintSetup(QPrintDialog& dialog);

// Every choice of Print Setup and its Properties as a printer holds it.
struct PrintChoices {
    bool pdf = false;
    QString printerName;  // an installed printer's queue
    QString file;         // the PDF file
    QPageLayout layout;   // paper, orientation, margins
    int copies = 1;
    bool collate = false;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
    QPrinter::ColorMode color = QPrinter::Color;
    QPrinter::PageOrder order = QPrinter::FirstPageFirst;
    QPrinter::PrintRange range = QPrinter::AllPages;
    QPageRanges pages;
    // The queue's options the dialog sets (page set, pages per sheet and their order, page ranges,
    // the job options and the printer's advanced options): name and value.
    QMap<QString, QString> queueOptions;
};
PrintChoices ChoicesOf(QPrinter& printer);
// The names of the choices on which two holdings differ (a queue option by its name).
QStringList Differences(const PrintChoices& a, const PrintChoices& b);
void ApplyChoices(QPrinter& printer, const PrintChoices& choices);

// One opening of Print Setup over a printer; `file` is the PDF file the program's printer holds
// (dialogs::PrintSetup), shown in the dialog's file field though the printer is a queue.
inline constexpr const char* kKeepInForceText =
    "Print Setup gave these choices back other than they were in force, as it gives them back when they are not touched:";
inline constexpr const char* kKeepInForceQuestion =
    "Keep them as they were? No takes them as Print Setup gave them back.";

class PrintSetupRound {
public:
    PrintSetupRound(QPrinter& printer, const QString& file, QWidget* parent);
    ~PrintSetupRound();
    QPrintDialog& Dialog() { return *dialog_; }
    // After the dialog closed: Cancel puts back all that was in force; OK takes what the operator
    // changed, and where the dialog gave back a choice as an untouched OK gives it though that is not
    // what was in force, asks whether to keep what was in force (Yes, the default) or take it.
    // True for OK.
    bool Finish(bool accepted);
    // The choices OK kept as they were in force, in the operator's words.
    const QStringList& Kept() const { return kept_; }

private:
    QPrinter& printer_;
    PrintChoices inForce_;
    PrintChoices untouched_;
    std::unique_ptr<QPrintDialog> dialog_;
    QStringList kept_;
};

// Print Setup over a printer, the dialog run by `run` (its exec; a test shows and closes it itself):
// true for OK. `kept` takes the choices kept that the dialog could not show.
bool RunPrintSetup(QPrinter& printer, const QString& file, QWidget* parent, const std::function<int(QPrintDialog&)>& run,
                   QStringList* kept);

// What the last Print Setup kept that its dialog could not show (empty after one that showed all).
QStringList PrintSetupKept();
void SetPrintSetupKept(const QStringList& kept);

}  // namespace dialogs
