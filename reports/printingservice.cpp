#include "reports/printingservice.h"

#include "common/operation.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/printsetup.h"
#include "platform/print/printer.h"
#include "reports/listings.h"
#include "reports/printjob.h"
#include "reports/reportrun.h"

#include <QFileInfo>
#include <QPrintEngine>
#include <QPrinter>
#include <algorithm>

namespace reports {

namespace {
// The option names the print dialog set for the printer's queue (page set, pages per sheet, page
// ranges, the job options and the printer's advanced options), held by the printer as name and value
// pairs under a key of Qt's CUPS support.
constexpr auto kQueueOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);
QStringList QueueOptions(QPrinter& printer) {
    const QStringList pairs = printer.printEngine()->property(kQueueOptionsKey).toStringList();
    QStringList names;
    for (int i = 0; i + 1 < pairs.size(); i += 2) names << pairs.at(i);
    return names;
}

// Every print is an operation of its own from its first question to its last page: the file, the
// view and the page it reads stay as they are meanwhile.
using PrintInHand = common::Operation;
constexpr auto kPrint = common::OperationKind::Print;
}  // namespace

CycleReport CycleReportOf(const records::TestDocument& doc, const ports::CycleView& view, const QString& appTitle) {
    CycleReport r;
    r.appTitle = appTitle;
    r.file = &doc.Cycle();  // whether there is a report to print is the service's to decide
    r.stripChartIndex = doc.StripChartIndex();
    r.stripChartChannel = view.stripChartChannel;
    r.scaleLabels = view.scaleLabels;
    r.scrollPosition = view.scrollPosition;
    r.signalRange = view.signalRange;
    return r;
}

ValveTrainReport ValveTrainReportOf(const records::TestDocument& doc, const ports::ValveTrainView& view, const QString& appTitle) {
    ValveTrainReport r;
    r.appTitle = appTitle;
    const records::ValveTrainFile& file = doc.ValveTrain();
    r.checkInfo = file.checkInfo;
    r.info = file.info;
    for (int c = 0; c <= doc.LastColumn(); ++c) r.rpm.push_back(doc.Rpm(c));
    r.samples = &doc.Working();
    if (file.info.DoVelocity) r.velocity = &doc.WorkingVelocity();
    r.maxLiftCount = doc.Range().maxLiftCount;
    r.numberDegreesAverageLowest = view.numberDegreesAverageLowest;
    r.currentStep = doc.CurrentStep();
    r.graphType = view.graphType;
    r.scaleLabels = view.scaleLabels;
    r.showToolBoxes = view.showToolBoxes;
    r.lockView = view.lockView;
    return r;
}

PrintingService::PrintingService(print::Printer& printer, QString appTitle) : printer_(printer), appTitle_(std::move(appTitle)) {}

void PrintingService::PrintRegFileInfo(const ports::ListRows& rows) {
    const PrintInHand printing(kPrint);
    reports::PrintRegFileInfo(printer_, rows);
}

void PrintingService::PrintCheckInfo(const ports::ListRows& rows, const QString& selectedNode, const QStringList& nodes) {
    const PrintInHand printing(kPrint);
    reports::PrintCheckInfo(printer_, rows, {selectedNode, nodes});
}

void PrintingService::PrintParameters(const ports::ListRows& rows, const QString& selectedNode, const QStringList& nodes) {
    const PrintInHand printing(kPrint);
    reports::PrintParameters(printer_, rows, {selectedNode, nodes});
}

void PrintingService::PrintCycleConfigurations(const ports::CycleConfigurationListing& c) {
    const PrintInHand printing(kPrint);
    reports::PrintCycleConfigurations(printer_, c);
}

void PrintingService::PrintValveTrainConfigurations(const ports::ValveTrainConfigurationListing& c) {
    const PrintInHand printing(kPrint);
    reports::PrintValveTrainConfigurations(printer_, c);
}

void PrintingService::PrintCycle(const records::TestDocument& doc, const ports::CycleView& view) {
    if (!doc.CycleOpen()) return;
    const PrintInHand printing(kPrint);
    reports::PrintCycle(printer_, CycleReportOf(doc, view, appTitle_));
}

void PrintingService::PrintValveTrain(const records::TestDocument& doc, const ports::ValveTrainView& view) {
    if (!doc.ValveTrainOpen()) return;
    const PrintInHand printing(kPrint);
    reports::PrintValveTrain(printer_, ValveTrainReportOf(doc, view, appTitle_));
}

void PrintingService::PrintSetup() {
    if (printer_.JobOpen() || PrintJob::Running()) return;  // the printer changes between jobs only
    const PrintInHand printing(kPrint);
    ChoosePrinter();
}

void PrintingService::PrintValveTrainRawData(const ports::ValveTrainRawData& data) {
    const PrintInHand printing(kPrint);
    if (PrintJob::RefuseIfRunning(printer_) || !ChoosePrinter()) return;
    reports::PrintValveTrainRawData(printer_, data, appTitle_);
}

bool PrintingService::ChoosePrinter() {
    // The dialog fills in the printer kept for the run: what it sets beyond the program's own set-up
    // (the queue's options) stays there for every later job on an installed printer.
    QPrinter& qp = printer_.SetupPrinter();
    const print::PageSetup kept = printer_.Setup();
    if (printer_.Device().pdf) {
        qp.setOutputFormat(QPrinter::PdfFormat);
        if (!printer_.ChosenOutputFile().isEmpty()) qp.setOutputFileName(printer_.ChosenOutputFile());
    } else {
        qp.setPrinterName(printer_.DeviceName());
    }
    qp.setPageLayout(kept.layout);
    qp.setCopyCount(kept.copies);
    qp.setCollateCopies(kept.collate);
    qp.setDuplex(kept.duplex);
    qp.setColorMode(kept.colorMode);
    if (!dialogs::PrintSetup(qp, printer_.ChosenOutputFile())) return false;

    const QList<print::PrinterInfo> all = print::InstalledPrinters();
    const bool pdf = qp.outputFormat() == QPrinter::PdfFormat;
    if (pdf) {
        printer_.SetDevice(all.constLast());
        // A file named without an extension is a PDF file all the same, as the save dialog makes it.
        QString file = qp.outputFileName();
        if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty()) qp.setOutputFileName(file += QStringLiteral(".pdf"));
        printer_.ChooseOutputFile(file);
    } else {
        for (const print::PrinterInfo& p : all)
            if (!p.pdf && p.deviceName == qp.printerName()) printer_.SetDevice(p);
    }
    print::PageSetup chosen;
    chosen.layout = qp.pageLayout();
    // The standard paper of the size a queue names otherwise (Letter, not its "ANSI A").
    if (const QPageSize paper = chosen.layout.pageSize(); paper.id() != QPageSize::Custom && paper.key() != QPageSize::key(paper.id()))
        chosen.layout.setPageSize(QPageSize(paper.id()), chosen.layout.minimumMargins());
    // Margins that leave less than half the sheet each way, on the listings' orientation or on a
    // report's portrait, give way to a quarter inch.
    const auto roomy = [](QPageLayout layout, QPageLayout::Orientation o) {
        layout.setOrientation(o);
        const QRectF sheet = layout.fullRect(QPageLayout::Point), area = layout.paintRect(QPageLayout::Point);
        return area.width() >= sheet.width() / 2 && area.height() >= sheet.height() / 2;
    };
    const bool marginsKept = roomy(chosen.layout, chosen.layout.orientation()) && roomy(chosen.layout, QPageLayout::Portrait);
    if (!marginsKept) {
        chosen.layout.setUnits(QPageLayout::Point);
        const QMarginsF least = chosen.layout.minimumMargins();
        const double q = print::kMargin / 20;
        chosen.layout.setMargins(QMarginsF(std::max(q, least.left()), std::max(q, least.top()), std::max(q, least.right()),
                                           std::max(q, least.bottom())));
    }
    chosen.copies = std::max(1, qp.copyCount());
    chosen.collate = qp.collateCopies();
    // What the program cannot do with a choice is told now, not found on the paper later.
    QStringList dropped;
    if (!marginsKept) dropped << QString::fromLatin1(kMarginsNotKeptText);
    // The queue's options stay with the kept printer for an installed printer's jobs: a range of pages
    // the queue picks out among them. The dialog offers none of them for a PDF file.
    const QStringList queueOptions = QueueOptions(qp);
    const bool queueRange = !pdf && queueOptions.contains(QStringLiteral("page-ranges"));
    if (qp.printRange() != QPrinter::AllPages && !queueRange) dropped << QString::fromLatin1(kRangeNotKeptText);
    if (qp.pageOrder() == QPrinter::LastPageFirst) dropped << QString::fromLatin1(kReverseNotKeptText);
    if (pdf) {
        if (qp.colorMode() == QPrinter::GrayScale) dropped << QString::fromLatin1(kGrayNotKeptText);
    } else {
        chosen.duplex = qp.duplex();
        chosen.colorMode = qp.colorMode();
    }
    printer_.SetSetup(chosen);
    QStringList told;
    if (!dropped.isEmpty()) told << QString::fromLatin1(kChoicesNotKeptText) << dropped;
    if (!told.isEmpty()) dialogs::MsgBox(told.join(QStringLiteral("\r\n")), dialogs::vbInformation);
    return true;
}

}  // namespace reports
