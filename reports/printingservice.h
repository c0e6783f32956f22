#pragma once
// Printing as the program's pages reach it (ports::Printing): the listings and the reports on the
// program's printer, the test document turned into report data, and the printer set-up.
#include "core/ports/printing.h"
#include "reports/reportdata.h"

namespace print {
class Printer;
}

namespace reports {

// Report data of the open test document as its view shows it; the document is read, never changed
// (the zero-lift levels of the pages are found afresh for each page).
CycleReport CycleReportOf(const records::TestDocument& doc, const ports::CycleView& view, const QString& appTitle);
ValveTrainReport ValveTrainReportOf(const records::TestDocument& doc, const ports::ValveTrainView& view, const QString& appTitle);

// What Print Setup tells of the choices the program cannot use: the headline, then a line for each.
inline constexpr const char* kChoicesNotKeptText = "These choices of Print Setup are not used:";
// Its lines: a range of pages on the PDF file printer, reverse order, grayscale into a PDF file, paper
// another queue has not (the queue, the paper in force, the queue's paper), margins too wide.
inline constexpr const char* kRangeNotKeptText = "Print range: every print prints all of its pages.";
inline constexpr const char* kReverseNotKeptText = "Reverse: the pages print in their own order.";
inline constexpr const char* kGrayNotKeptText = "Grayscale: a PDF file keeps its colours.";
inline constexpr const char* kPaperNotOnQueueText = "Paper: the printer \"%1\" has no %2; it prints on %3.";
inline constexpr const char* kMarginsNotKeptText = "Margins: they leave less than half the sheet to print on; a quarter inch serves.";

class PrintingService : public ports::Printing {
public:
    PrintingService(print::Printer& printer, QString appTitle);

    void PrintRegFileInfo(const ports::ListRows& rows) override;
    void PrintCheckInfo(const ports::ListRows& rows, const QString& selectedNode, const QStringList& nodes) override;
    void PrintParameters(const ports::ListRows& rows, const QString& selectedNode, const QStringList& nodes) override;
    void PrintCycleConfigurations(const ports::CycleConfigurationListing& c) override;
    void PrintValveTrainConfigurations(const ports::ValveTrainConfigurationListing& c) override;
    void PrintCycle(const records::TestDocument& doc, const ports::CycleView& view) override;
    void PrintValveTrain(const records::TestDocument& doc, const ports::ValveTrainView& view) override;
    void PrintSetup() override;
    void PrintValveTrainRawData(const ports::ValveTrainRawData& data) override;

private:
    // The printer dialog over the program's printer; false when it was cancelled.
    bool ChoosePrinter();

    print::Printer& printer_;
    QString appTitle_;
};

}  // namespace reports
