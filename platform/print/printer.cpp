/*
 * Records drawing calls as operations in twips and hands finished pages to an output: a device, a
 * PDF file or whatever a factory supplies. The first operation opens the job through EnsureJob;
 * NewPage and EndDoc flush the page, and EndDoc then sends the further collated copies and closes
 * the output. PaintPage replays a page's operations on a painter. The printer choices last from
 * job to job, while font, pen, position, copies and orientation go back to their defaults when a
 * job ends. The free functions list the printers and pick the paper a printer starts on.
 */
#include "platform/print/printer.h"

#include "common/olecolor.h"
#include "platform/dialogs/dialogs.h"
#include "platform/print/printoutput.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__GLIBC__)
#include <langinfo.h>
#include <locale.h>
#endif
#include <iterator>
#include <utility>

namespace print {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct FaceAlias {
    const char* name;
    const char* face;
};
constexpr FaceAlias kFaces[] = {
    {"Times New Roman", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
};

// Dash patterns of the draw styles, in twips (dash, gap, ...).
QList<qreal> DashTwips(int style) {
    switch (style) {
        case 1: return {60, 30};
        case 2: return {8, 16};
        case 3: return {40, 16, 8, 16};
        case 4: return {40, 12, 8, 12, 8, 12};
        // An empty list makes PenOf leave the line solid.
        default: return {};
    }
}

// Qt counts dash lengths in pen widths, so the twips are divided by the width: 60 and 30 at width
// 15 become 4 and 2. Dashed lines take flat caps because round ones would lengthen each dash by a
// pen width and eat into the gaps.
QPen PenOf(const PageOp& op) {
    QPen pen(op.color);
    pen.setWidthF(op.width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    const QList<qreal> dashes = DashTwips(op.style);
    if (op.style == 5) pen.setStyle(Qt::NoPen);
    else if (!dashes.isEmpty()) {
        QList<qreal> pattern;
        for (qreal d : dashes) pattern << d / op.width;
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern(pattern);
    }
    return pen;
}

}  // namespace

QList<PrinterInfo> InstalledPrinters() {
    QList<PrinterInfo> out;
    for (const QPrinterInfo& p : QPrinterInfo::availablePrinters())
        out << PrinterInfo{p.printerName(), p.location().isEmpty() ? p.printerName() : p.location(), false};
    // The PDF file printer is added last and unconditionally, so the list is never empty;
    // DefaultPrinter relies on that when it takes the first entry.
    out << PrinterInfo{QString::fromLatin1(kPdfPrinterName), QStringLiteral("FILE:"), true};
    return out;
}

// Looks the system's default up by name in our own list, so the result is one of the entries
// InstalledPrinters gives.
PrinterInfo DefaultPrinter() {
    const QList<PrinterInfo> all = InstalledPrinters();
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    for (const PrinterInfo& p : all)
        if (!def.isNull() && p.deviceName == def.printerName()) return p;
    return all.constFirst();  // the first installed printer, or the PDF file printer when none is
}

QPageSize LocalePaper(const QLocale& locale) {
    // The countries whose paper is Letter; everywhere else it is A4.
    static constexpr QLocale::Territory kLetter[] = {
        QLocale::UnitedStates, QLocale::Canada, QLocale::Mexico, QLocale::Belize, QLocale::Chile, QLocale::Colombia,
        QLocale::CostaRica, QLocale::DominicanRepublic, QLocale::ElSalvador, QLocale::Guatemala, QLocale::Nicaragua,
        QLocale::Panama, QLocale::Philippines, QLocale::PuertoRico, QLocale::Venezuela};
    const bool letter = std::find(std::begin(kLetter), std::end(kLetter), locale.territory()) != std::end(kLetter);
    return QPageSize(letter ? QPageSize::Letter : QPageSize::A4);
}

std::optional<QPageSize> PaperOfSize(double widthMm, double heightMm) {
    if (widthMm <= 0 || heightMm <= 0) return std::nullopt;
    // Sorting the sides lets a sheet given as 297 x 210 be found as A4. The fuzzy match absorbs
    // the rounding to whole millimetres: 279 mm is about 791 points, while Letter is 792 high.
    const QSizeF portrait(std::min(widthMm, heightMm), std::max(widthMm, heightMm));
    // The C library gives whole millimetres: Letter is 216 x 279.
    const QPageSize::PageSizeId id = QPageSize::id(portrait, QPageSize::Millimeter, QPageSize::FuzzyMatch);
    if (id == QPageSize::Custom) return std::nullopt;
    return QPageSize(id);
}

QByteArray PaperLocaleName() {
    // The C library's order: LC_ALL, then the category's own variable, then LANG; an empty one is not set.
    for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"})
        if (!qEnvironmentVariableIsEmpty(name)) return qgetenv(name);
    return {};
}

PaperSources SystemPaperSources() {
    PaperSources s;
    s.localePaperSize = [](const QByteArray& locale) -> std::optional<QSizeF> {
#if defined(__GLIBC__)
        // As setlocale(LC_PAPER, locale) would take it, without changing the program's own locale.
        const locale_t paper = newlocale(LC_PAPER_MASK, locale.constData(), locale_t(nullptr));
        if (!paper) return std::nullopt;  // a locale the system does not have
        // For these items the C library returns the number itself in place of a string pointer,
        // hence the cast. Both must be read before the locale is freed.
        const auto number = [paper](nl_item item) { return static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo_l(item, paper))); };
        const QSizeF size(number(_NL_PAPER_WIDTH), number(_NL_PAPER_HEIGHT));
        freelocale(paper);
        return size;
#else
        Q_UNUSED(locale);
        return std::nullopt;
#endif
    };
    s.printerPaper = []() -> std::optional<QPageSize> {
        const PrinterInfo def = DefaultPrinter();
        // The PDF file printer has no queue whose paper could be asked for.
        if (def.pdf) return std::nullopt;
        const QPageSize paper = QPrinterInfo::printerInfo(def.deviceName).defaultPageSize();
        if (!paper.isValid()) return std::nullopt;
        // The standard paper of the queue's size (Letter, not the queue's "ANSI A" of the same size).
        return paper.id() == QPageSize::Custom ? paper : QPageSize(paper.id());
    };
    return s;
}

// Gives nothing when no locale is named, when the system lacks that locale, or when its size
// matches no standard paper; DefaultPaper then moves on to its next source.
std::optional<QPageSize> SystemPaper(const PaperSources& sources) {
    const QByteArray locale = PaperLocaleName();
    if (locale.isEmpty() || !sources.localePaperSize) return std::nullopt;
    const std::optional<QSizeF> size = sources.localePaperSize(locale);
    return size ? PaperOfSize(size->width(), size->height()) : std::nullopt;
}

// Tries the locale's paper size, then the default printer's paper, then the country. With
// LANG=en_US.UTF-8 not installed and no printer to ask, the country still gives Letter.
QPageSize DefaultPaper(const PaperSources& sources) {
    if (const std::optional<QPageSize> system = SystemPaper(sources)) return *system;
    if (sources.printerPaper)
        if (const std::optional<QPageSize> printer = sources.printerPaper()) return *printer;
    // The country of the locale named for the paper, though the system does not have that locale.
    const QByteArray locale = PaperLocaleName();
    return LocalePaper(locale.isEmpty() ? QLocale::system() : QLocale(QString::fromLocal8Bit(locale)));
}

PageSetup SetupOn(const QPageSize& paper) {
    const double m = kMargin / 20.0;  // points
    PageSetup s;
    s.layout = QPageLayout(paper, QPageLayout::Portrait, QMarginsF(m, m, m, m), QPageLayout::Point);
    return s;
}

// Millimetres keep the sizes of both kinds of paper exact (points are rounded to whole ones).
constexpr double kTwipsPerMm = 1440 / 25.4;
// Dividing by the scale turns real twips into drawing units: A4 is about 11906 twips wide, and at
// scale 0.5 it offers 23811 units. PrintableWidth stays undivided because Printer::Format derives
// the scale from it.
double PageFormat::Width() const { return layout.fullRect(QPageLayout::Millimeter).width() * kTwipsPerMm / scale; }
double PageFormat::Height() const { return layout.fullRect(QPageLayout::Millimeter).height() * kTwipsPerMm / scale; }
double PageFormat::ScaleWidth() const { return PrintableWidth() / scale; }
double PageFormat::ScaleHeight() const { return layout.paintRect(QPageLayout::Millimeter).height() * kTwipsPerMm / scale; }
double PageFormat::PrintableWidth() const { return layout.paintRect(QPageLayout::Millimeter).width() * kTwipsPerMm; }

// Names outside the table pass through unchanged.
QString FaceFor(const QString& fontName) {
    for (const FaceAlias& a : kFaces)
        if (fontName.compare(QLatin1String(a.name), Qt::CaseInsensitive) == 0) return QString::fromLatin1(a.face);
    return fontName;
}

QFont TwipsFont(const QString& fontName, double points, bool bold) {
    QFont f(FaceFor(fontName));
    // One drawing unit is a twip, so the pixel size is 20 per point: 8.25 points give 165. Qt
    // refuses a pixel size of zero or less, hence the lower bound of 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 20))));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::ForceOutline));
    return f;
}

// Expects a painter whose units are twips, with the origin at the top left of the printable area.
// After the scaling, the clip covers exactly that area, and save and restore leave the painter as
// the caller had it.
void PaintPage(QPainter& painter, const Page& page, const PageFormat& format) {
    painter.save();
    painter.scale(format.scale, format.scale);
    painter.setClipRect(QRectF(0, 0, format.ScaleWidth(), format.ScaleHeight()));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const PageOp& op : page) {
        switch (op.kind) {
            case PageOp::Line:
                painter.setPen(PenOf(op));
                painter.drawLine(QPointF(op.x1, op.y1), QPointF(op.x2, op.y2));
                break;
            case PageOp::Box:
                painter.setPen(PenOf(op));
                // The corners may come in any order; normalizing avoids a rectangle of negative
                // size.
                painter.drawRect(QRectF(QPointF(op.x1, op.y1), QPointF(op.x2, op.y2)).normalized());
                break;
            case PageOp::Arc: {
                painter.setPen(PenOf(op));
                // For an arc, x1 and y1 are the centre and x2 and y2 the radii. Qt takes angles in
                // sixteenths of a degree, so a quarter turn (pi / 2) becomes 1440.
                const QRectF r(op.x1 - op.x2, op.y1 - op.y2, 2 * op.x2, 2 * op.y2);
                painter.drawArc(r, static_cast<int>(std::lround(op.start * 180 / kPi * 16)),
                                static_cast<int>(std::lround(op.span * 180 / kPi * 16)));
                break;
            }
            case PageOp::Text:
                painter.setPen(op.color);
                painter.setFont(op.font);
                // An operation's y1 is the top of the text, while drawText wants the baseline; the
                // ascent recorded by Print makes up the difference.
                painter.drawText(QPointF(op.x1, op.y1 + op.ascent), op.text);
                break;
        }
    }
    painter.restore();
}

namespace {
// The choices of a printer that nothing has chosen yet: the device on the paper every job starts on.
dialogs::PrintChoices FirstChoices(const PrinterInfo& device) {
    dialogs::PrintChoices c;
    c.pdf = device.pdf;
    if (!device.pdf) c.printerName = device.deviceName;
    c.layout = SetupOn(DefaultPaper()).layout;
    return c;
}
}  // namespace

// Leaves the choices unset, so the system is not asked for its printers until Choices is first
// needed.
Printer::Printer() { ResetState(); }
Printer::Printer(const PrinterInfo& device) : choices_(FirstChoices(device)) { ResetState(); }
// A job still open is aborted here, not finished; only EndDoc completes one.
Printer::~Printer() { KillDoc(); }

const dialogs::PrintChoices& Printer::Choices() const {
    // Filled on first use and kept from then on, so a later change of the system's default printer
    // does not alter this printer.
    if (!choices_) choices_ = FirstChoices(DefaultPrinter());
    return *choices_;
}

bool Printer::SetChoices(const dialogs::PrintChoices& choices) {
    // Refused during a job, because its output was made from the present choices.
    if (jobOpen_) return false;
    // Another file name has not been agreed to yet, so MakeOutput must ask again before it
    // replaces an existing file.
    if (choices.file != Choices().file) chosenFileTaken_ = false;
    choices_ = choices;
    return true;
}

PrinterInfo Printer::Device() const {
    const dialogs::PrintChoices& c = Choices();
    if (c.pdf) return PrinterInfo{QString::fromLatin1(kPdfPrinterName), QStringLiteral("FILE:"), true};
    return PrinterInfo{c.printerName, c.printerName, false};
}

bool Printer::SetDevice(const PrinterInfo& device) {
    if (jobOpen_) return false;
    // Called for its effect: it fills the choices, which the next lines write through. SetSetup
    // does the same.
    Choices();
    choices_->pdf = device.pdf;
    // Choosing the PDF file printer leaves the last device name in the choices.
    if (!device.pdf) choices_->printerName = device.deviceName;
    return true;
}

PageSetup Printer::Setup() const {
    const dialogs::PrintChoices& c = Choices();
    return PageSetup{c.layout, c.copies, c.collate, c.duplex, c.color};
}

bool Printer::SetSetup(const PageSetup& setup) {
    if (jobOpen_) return false;
    Choices();
    choices_->layout = setup.layout;
    choices_->copies = setup.copies;
    choices_->collate = setup.collate;
    choices_->duplex = setup.duplex;
    choices_->color = setup.colorMode;
    return true;
}

void Printer::NoteNotWhole(const QString& text) {
    // A text that fails to fit several times is listed once.
    if (!notWhole_.contains(text)) notWhole_ << text;
}

void Printer::ChooseOutputFile(const QString& path) {
    if (path != Choices().file) chosenFileTaken_ = false;
    choices_->file = path;
}

// 1 is portrait and 2 landscape. A value set by SetOrientation goes before the layout's own until
// ResetState removes it.
int Printer::Orientation() const {
    if (orientation_) return *orientation_;
    return Choices().layout.orientation() == QPageLayout::Landscape ? 2 : 1;
}

void Printer::SetOrientation(int orientation) {
    if (orientation == 1 || orientation == 2) orientation_ = orientation;
}

PageFormat Printer::Format() const {
    PageFormat f{Choices().layout};
    // The orientation comes first because it swaps the width and height that the scale is worked
    // out from.
    f.layout.setOrientation(Orientation() == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Shrinks the drawing so the least width fits: with 9000 twips printable and 12000 needed, the
    // scale is 0.75 and ScaleWidth becomes 12000. A sheet that is wide enough keeps its scale.
    if (leastWidth_ > 0 && f.PrintableWidth() > 0 && f.PrintableWidth() < leastWidth_) f.scale = f.PrintableWidth() / leastWidth_;
    return f;
}

// Leaves the choices, the job title, the output file and the factory alone, so they carry over to
// the next job.
void Printer::ResetState() {
    fontName_ = QString::fromLatin1(kDefaultFontName);
    fontSize_ = kDefaultFontSize;
    fontBold_ = false;
    foreColor_ = 0;
    drawWidth_ = 1;
    drawStyle_ = 0;
    x_ = y_ = 0;
    copies_.reset();
    collate_.reset();
    orientation_.reset();
    leastWidth_ = 0;
}

QFont Printer::CurrentFont() const { return TwipsFont(fontName_, fontSize_, fontBold_); }

double Printer::TextWidth(const QString& text) const { return QFontMetricsF(CurrentFont()).horizontalAdvance(text); }

// The text is ignored: this is the height of one line in the current font, the same step Print
// moves down by.
double Printer::TextHeight(const QString&) const { return QFontMetricsF(CurrentFont()).height(); }

// The order decides: a factory, then a real device, then the fixed output file, then the file from
// the choices, and last a dialog. Null means the user declined, which EnsureJob turns into a
// cancelled job.
std::unique_ptr<Output> Printer::MakeOutput() {
    if (factory_) return factory_();
    if (!Choices().pdf) return MakeDeviceOutput(Choices());
    const QString chosenFile = Choices().file;
    if (outputFile_.isEmpty() && !chosenFile.isEmpty()) {
        // Asks only about a file that exists and was not yet agreed to, so a second job to the
        // same file replaces it without a question. The second button, No, is the default.
        const int answer = !chosenFileTaken_ && QFileInfo::exists(chosenFile)
                               ? dialogs::MsgBox(QStringLiteral("The file\r\n%1\r\nalready exists. Do you want to replace it?")
                                                     .arg(QDir::toNativeSeparators(chosenFile)),
                                                 dialogs::vbYesNo + dialogs::vbQuestion + dialogs::vbDefaultButton2)
                               : dialogs::vbYes;
        if (answer != dialogs::vbYes) return nullptr;
        chosenFileTaken_ = true;
        return MakePdfOutput(chosenFile);
    }
    QString path = outputFile_;
    if (path.isEmpty()) {
        dialogs::FileRequest r;
        r.title = QStringLiteral("Print to PDF");
        r.fileName = (jobTitle_.isEmpty() ? QStringLiteral("Printout") : jobTitle_) + QStringLiteral(".pdf");
        r.filter = QStringLiteral("PDF Files (*.pdf)");
        r.defaultExt = QStringLiteral("pdf");
        path = dialogs::SaveFile(r);
        if (path.isEmpty()) return nullptr;
    }
    return MakePdfOutput(path);
}

bool Printer::EnsureJob() {
    // A failed or cancelled job stays open, so further drawing is dropped quietly and the user is
    // not asked again for each operation. EndDoc or KillDoc ends that state.
    if (jobOpen_) return !failed_ && !cancelled_;
    jobOpen_ = true;
    failed_ = cancelled_ = false;
    sheets_ = 0;
    notWhole_.clear();
    lastError_.clear();
    kept_.clear();
    output_ = MakeOutput();
    if (!output_) {
        cancelled_ = true;
        return false;
    }
    // The answer is kept for the whole job: either the output makes the copies, or FlushPage and
    // SendCollatedCopies send the pages repeatedly.
    outputCopies_ = output_->MakesCopies(Copies(), Collate());
    if (!output_->Begin(jobTitle_, &lastError_)) {
        failed_ = true;
        // Dropping the output here means EndDoc has nothing to abort for a job that never began.
        output_.reset();
        return false;
    }
    return true;
}

void Printer::Add(PageOp op) {
    // The operation is lost when the job cannot run, yet the callers still move the current
    // position, so layout code behaves the same.
    if (!EnsureJob()) return;
    page_.push_back(std::move(op));
}

void Printer::Send(const Page& page, const PageFormat& format, int times) {
    // Stops at the first failure. The sheet count includes every copy sent from here.
    for (int c = 0; c < times && !failed_; ++c) {
        if (output_->AddPage(page, format, &lastError_)) ++sheets_;
        else failed_ = true;
    }
}

void Printer::FlushPage() {
    // An empty page is not sent, so two NewPage calls in a row give no blank sheet.
    if (page_.empty() || !output_ || failed_ || cancelled_) {
        page_.clear();
        return;
    }
    // The format is read when the page is flushed, so the orientation and least width in force now
    // apply to everything already drawn on it.
    const PageFormat format = Format();
    const bool collated = !outputCopies_ && Collate() && Copies() > 1;
    // With 3 copies made here, an uncollated page goes out three times now; a collated one goes
    // out once and is kept for the later rounds.
    Send(page_, format, outputCopies_ || collated ? 1 : Copies());
    if (collated) kept_.emplace_back(std::move(page_), format);
    page_.clear();
}

void Printer::SendCollatedCopies() {
    if (!output_ || failed_ || cancelled_) return;
    // Starts at 1 because FlushPage already sent the first set. Two pages in 3 copies come out as
    // 1 2, 1 2, 1 2. Without collating nothing was kept, so nothing is sent.
    for (int c = 1; c < Copies(); ++c)
        for (const auto& [page, format] : kept_) Send(page, format, 1);
}

void Printer::Print(const QString& text) {
    const QFont font = CurrentFont();
    const QFontMetricsF fm(font);
    // An empty text only moves down a line and does not open a job.
    if (!text.isEmpty()) {
        // A text that passes the printable area is told (a point of slack for the measures). Blanks
        // at its end put no ink on the sheet: a line wrapped after a word keeps them.
        constexpr double kSlack = 20;
        qsizetype inked = text.size();
        while (inked > 0 && text.at(inked - 1).isSpace()) --inked;
        const double w = fm.horizontalAdvance(text.left(inked));
        if (x_ < -kSlack || x_ + w > ScaleWidth() + kSlack || y_ < -kSlack || y_ + fm.height() > ScaleHeight() + kSlack)
            NoteNotWhole(text.trimmed());
        PageOp op;
        op.kind = PageOp::Text;
        op.x1 = x_;
        op.y1 = y_;
        op.color = common::OleToQColor(foreColor_);
        op.font = font;
        op.ascent = fm.ascent();
        op.text = text;
        Add(std::move(op));
    }
    // The position returns to the left edge and moves down by one line, whatever the text
    // contains.
    x_ = 0;
    y_ += fm.height();
}

PageOp Printer::Stroke(PageOp::Kind kind, uint32_t ole) const {
    PageOp op;
    op.kind = kind;
    op.color = common::OleToQColor(ole);
    // The draw width is in printer pixels, while operations are in twips.
    op.width = drawWidth_ * kTwipsPerPrinterPixel;
    op.style = drawStyle_;
    return op;
}

void Printer::Line(double x1, double y1, double x2, double y2, uint32_t ole) {
    PageOp op = Stroke(PageOp::Line, ole);
    op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2;
    Add(std::move(op));
    // The end point becomes the current position, where the next Print starts.
    x_ = x2;
    y_ = y2;
}

void Printer::Box(double x1, double y1, double x2, double y2, uint32_t ole) {
    PageOp op = Stroke(PageOp::Box, ole);
    op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2;
    Add(std::move(op));
    x_ = x2;
    y_ = y2;
}

void Printer::Circle(double cx, double cy, double radius, uint32_t ole, double start, double end, double aspect) {
    // The radius is always the longer half-axis: radius 100 with aspect 2 gives 50 across and 100
    // down, with aspect 0.5 it gives 100 and 50. The sign of the aspect is dropped.
    const double a = std::fabs(aspect);
    double rx = radius, ry = radius * a;
    if (a > 1) {
        ry = radius;
        rx = radius / a;
    }
    // Signs of the angles are dropped too. An end at or before the start wraps round: equal angles
    // give a full circle, and 3/2 pi to 1/2 pi gives a span of pi.
    double span = std::fabs(end) - std::fabs(start);
    if (span <= 0) span += 2 * kPi;
    PageOp op = Stroke(PageOp::Arc, ole);
    op.x1 = cx, op.y1 = cy, op.x2 = rx, op.y2 = ry;
    op.start = std::fabs(start);
    op.span = span;
    Add(std::move(op));
    x_ = cx;
    y_ = cy;
}

void Printer::NewPage() {
    FlushPage();
    x_ = y_ = 0;
}

// The last page must go out before the collated copies, and both before End. ResetState comes last
// because flushing still needs the job's copies and orientation. A failing End also leads to
// Abort. With no job open this only resets the state and returns true.
bool Printer::EndDoc() {
    bool ok = true;
    if (jobOpen_) {
        FlushPage();
        SendCollatedCopies();
        if (output_ && !failed_ && !cancelled_ && !output_->End(&lastError_)) failed_ = true;
        if (output_ && (failed_ || cancelled_)) output_->Abort();
        ok = !failed_ && !cancelled_;
    }
    output_.reset();
    page_.clear();
    kept_.clear();
    jobOpen_ = false;
    ResetState();
    return ok;
}

void Printer::KillDoc() {
    if (output_) output_->Abort();
    output_.reset();
    page_.clear();
    kept_.clear();
    // Stays set after the job is gone, until EnsureJob starts the next one.
    if (jobOpen_) cancelled_ = true;
    jobOpen_ = false;
    ResetState();
}

Printer& ThePrinter() {
    // Built on the first call and shared by all callers, so its choices and drawing state are
    // common to them.
    static Printer printer;
    return printer;
}

}  // namespace print
