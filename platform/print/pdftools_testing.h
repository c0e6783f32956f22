#pragma once
// Test helpers: what poppler's tools say of a PDF file (pdfinfo, pdftotext, pdftoppm), and a printer
// set-up that chooses a PDF file.
#include "platform/dialogs/scripteddialogs.h"
#include "platform/print/printer.h"

#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <functional>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace print_testing {

inline QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Number of pages, 0 when the file is not a PDF.
inline int PdfPages(const QString& path) {
    const QString info = Run(QStringLiteral("pdfinfo"), {path});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

inline QString PdfInfo(const QString& path) { return Run(QStringLiteral("pdfinfo"), {path}); }

// The size of every page, in points (width x height as the page is seen).
inline QList<QSizeF> PdfPageSizes(const QString& path) {
    const QString info = Run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                         QStringLiteral("9999"), path});
    static const QRegularExpression size(QStringLiteral("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    static const QRegularExpression rot(QStringLiteral("Page\\s+\\d+ rot:\\s+(\\d+)"));
    QList<QSizeF> out;
    QList<int> rotations;
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        out << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    for (auto it = rot.globalMatch(info); it.hasNext();) rotations << it.next().captured(1).toInt();
    for (int i = 0; i < out.size() && i < rotations.size(); ++i)
        if (rotations.at(i) % 180 == 90) out[i].transpose();
    return out;
}

// The text of one page (1-based), laid out as on the sheet.
inline QString PdfText(const QString& path, int page) {
    const QString n = QString::number(page);
    return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), n, QStringLiteral("-l"), n, path,
                                             QStringLiteral("-")});
}

// The lines of one page's text that are not blank.
inline QStringList PdfLines(const QString& path, int page) {
    QStringList out;
    for (const QString& l : PdfText(path, page).split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty()) out << l;
    return out;
}

// A word of a page and its box, in points from the sheet's top left.
struct PdfWord {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

namespace detail {
inline QList<PdfWord> WordsOf(const QString& html) {
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    QList<PdfWord> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        out.append({text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return out;
}
}  // namespace detail

// The words of one page (1-based) with their boxes, as pdftotext -bbox gives them.
inline QList<PdfWord> PdfWords(const QString& path, int page) {
    const QString n = QString::number(page);
    return detail::WordsOf(Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                                                              path, QStringLiteral("-")}));
}

// The words of every page, in one reading of the file.
inline QList<QList<PdfWord>> PdfWordsOfEveryPage(const QString& path) {
    const QString html = Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    QList<QList<PdfWord>> out;
    const QStringList pages = html.split(QStringLiteral("<page "));
    for (int i = 1; i < pages.size(); ++i) out << detail::WordsOf(pages.at(i));
    return out;
}

// One page rendered at dpi, in grey.
inline QImage RenderPage(const QString& path, int page, int dpi) {
    QTemporaryDir dir;
    const QString n = QString::number(page);
    const QString base = dir.filePath(QStringLiteral("page"));
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-f"), n, QStringLiteral("-l"), n, QStringLiteral("-singlefile"), path, base});
    return QImage(base + QStringLiteral(".png"));
}

// The last installed printer (the PDF printer), printing into a file of the given name in a folder of its own.
struct PdfFilePrinter {
    explicit PdfFilePrinter(const QString& name) : path(dir.filePath(name)) { printer.SetOutputFile(path); }
    QTemporaryDir dir;
    QString path;
    print::Printer printer{print::InstalledPrinters().constLast()};
};

// What the printer set-up showed as it opened.
struct SetupShown {
    bool pdf = false;
    QString printerName;
    QString file;
    QPageSize paper;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int copies = 1;
    bool collate = false;
};

// Scripted dialogs whose printer set-up answers with the PDF printer writing to the given file, after
// the queued choices (each applied to one set-up, in order) and the answer of the script (OK unless
// one is queued).
class ChoosePdfInPrintSetup : public dialogs::ScopedScriptedDialogs {
public:
    explicit ChoosePdfInPrintSetup(QString file) : file_(std::move(file)) {}
    void QueueChoices(std::function<void(QPrinter&)> choose) { choices_.append(std::move(choose)); }
    bool PrintSetup(dialogs::PrintChoices& choices) override {
        shown_.append({choices.pdf, choices.printerName, choices.pdf ? choices.file : QString(), choices.layout.pageSize(),
                       choices.layout.orientation(), choices.copies, choices.collate});
        if (!ScriptedDialogs::PrintSetup(choices)) return false;
        QPrinter printer(QPrinter::HighResolution);
        dialogs::ApplyChoices(printer, choices);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file_);
        if (!choices_.isEmpty()) choices_.takeFirst()(printer);
        choices = dialogs::ChoicesOf(printer);
        return true;
    }
    const QList<SetupShown>& Shown() const { return shown_; }

private:
    QString file_;
    QList<std::function<void(QPrinter&)>> choices_;
    QList<SetupShown> shown_;
};

}  // namespace print_testing
