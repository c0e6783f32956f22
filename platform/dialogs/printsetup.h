#pragma once
// The printer dialog as the Print Setup commands show it: it chooses the printer and its settings and
// prints nothing, so it is titled "Print Setup" and its confirm button reads "OK". An existing file
// chosen in it is asked about by the printer as the first print into it starts, not by the dialog.
//
// It opens on the choices in force and takes back only what the operator could change in it: an OK
// that changes nothing changes nothing, and asks nothing. Cancel keeps everything.
#include <QMap>
#include <QPageSize>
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
    QString file;         // the PDF file, held also while a queue prints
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
// What a printer holds; its file only where it prints into one.
PrintChoices ChoicesOf(QPrinter& printer);
// The names of the choices on which two holdings differ (a queue option by its name).
QStringList Differences(const PrintChoices& a, const PrintChoices& b);
void ApplyChoices(QPrinter& printer, const PrintChoices& choices);

// Whether a queue offers a paper: a standard paper by its size, any other where the queue takes
// papers of any size. The PDF file printer takes every paper.
bool QueueHasPaper(const QString& queue, const QPageSize& paper);

// The words under Print Setup's dialog for the choices in force it cannot show: they stay in force.
inline constexpr const char* kNotShownText = "In force, not shown here:";

// One opening of Print Setup over the choices in force, on a printer of its own.
class PrintSetupRound {
public:
    PrintSetupRound(const PrintChoices& inForce, QWidget* parent);
    ~PrintSetupRound();
    QPrintDialog& Dialog() { return *dialog_; }
    // After the dialog closed: Cancel keeps all that was in force. OK takes what the operator could
    // change: what the dialog shows as it gives it back; the paper, orientation, margins and the
    // queue's options of its Properties only when they were opened and OK'd on the printer chosen,
    // else as in force (the paper of another queue only where that queue has it); a choice the
    // dialog cannot show stays in force. True for OK.
    bool Finish(bool accepted);
    // The choices in force after Finish.
    const PrintChoices& Chosen() const { return chosen_; }

private:
    PrintChoices inForce_;
    PrintChoices chosen_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPrintDialog> dialog_;
    std::function<bool()> propertiesTaken_;  // the Properties of the printer chosen were OK'd
};

// Print Setup over the choices in force, the dialog run by `run` (its exec; a test shows and closes it
// itself): true for OK, `choices` then the choices in force.
bool RunPrintSetup(PrintChoices& choices, QWidget* parent, const std::function<int(QPrintDialog&)>& run);

}  // namespace dialogs
