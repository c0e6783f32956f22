#include "reports/printingservice.h"

#include "common/operation.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/printsetup.h"
#include "platform/print/printer.h"
#include "reports/listings.h"
#include "reports/printjob.h"
#include "reports/reportrun.h"

#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

namespace reports {

namespace {
// A paper as the Properties of a queue name it ("US Letter"), else by its standard name ("A3 Extra",
// "Letter" rather than "Letter / ANSI A"); a paper of no standard size by its sides.
QString PaperName(const QPageSize& paper, const QString& queue) {
    for (const QPageSize& p : QPrinterInfo::printerInfo(queue).supportedPageSizes())
        if (p.id() == paper.id() && paper.id() != QPageSize::Custom) return p.name();
    if (paper.id() == QPageSize::Custom) {
        const QSizeF mm = paper.size(QPageSize::Millimeter);
        return QStringLiteral("%1 x %2 mm").arg(mm.width(), 0, 'f', 0).arg(mm.height(), 0, 'f', 0);
    }
    return QPageSize::name(paper.id()).section(QStringLiteral(" / "), 0, 0);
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
    const dialogs::PrintChoices inForce = printer_.Choices();
    dialogs::PrintChoices chosen = inForce;
    if (!dialogs::PrintSetup(chosen)) return false;

    // A file named without an extension is a PDF file all the same, as the save dialog makes it.
    if (chosen.pdf && !chosen.file.isEmpty() && QFileInfo(chosen.file).suffix().isEmpty()) chosen.file += QStringLiteral(".pdf");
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
    chosen.copies = std::max(1, chosen.copies);
    // What the program cannot do with a choice is told now, not found on the paper later.
    QStringList dropped;
    if (!marginsKept) dropped << QString::fromLatin1(kMarginsNotKeptText);
    // Another queue without the paper in force prints on its own.
    if (!chosen.pdf && (inForce.pdf || chosen.printerName != inForce.printerName) &&
        chosen.layout.pageSize().id() != inForce.layout.pageSize().id() &&
        !dialogs::QueueHasPaper(chosen.printerName, inForce.layout.pageSize()))
        dropped << QString::fromLatin1(kPaperNotOnQueueText).arg(chosen.printerName, PaperName(inForce.layout.pageSize(), QString()),
                                                                 PaperName(chosen.layout.pageSize(), chosen.printerName));
    // A queue prints a range of pages itself; a PDF file holds every page.
    if (chosen.range != QPrinter::AllPages && (chosen.pdf || chosen.range != QPrinter::PageRange))
        dropped << QString::fromLatin1(kRangeNotKeptText);
    if (chosen.order == QPrinter::LastPageFirst) dropped << QString::fromLatin1(kReverseNotKeptText);
    if (chosen.pdf && chosen.color == QPrinter::GrayScale) dropped << QString::fromLatin1(kGrayNotKeptText);
    printer_.SetChoices(chosen);
    if (!dropped.isEmpty())
        dialogs::MsgBox((QStringList{QString::fromLatin1(kChoicesNotKeptText)} + dropped).join(QStringLiteral("\r\n")),
                        dialogs::vbInformation);
    return true;
}

}  // namespace reports
