#include "platform/print/printoutput.h"

#include "common/atomicwrite.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace print {
namespace {

QPageLayout LetterLayout() {
    const double m = kMargin / 20.0;  // points
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(m, m, m, m), QPageLayout::Point);
}

// Paints pages on a paged device, twips mapped to the device's resolution.
class PaintedOutput : public Output {
public:
    bool AddPage(const Page& page, QString* error) override {
        if (!painter_.isActive()) {
            if (!painter_.begin(Device())) {
                if (error) *error = QStringLiteral("The printer could not start the document.");
                return false;
            }
        } else if (!Device()->newPage()) {
            if (error) *error = QStringLiteral("The printer could not start a new page.");
            return false;
        }
        painter_.resetTransform();
        painter_.scale(Device()->logicalDpiX() / 1440.0, Device()->logicalDpiY() / 1440.0);
        PaintPage(painter_, page);
        return true;
    }

protected:
    virtual QPagedPaintDevice* Device() = 0;
    bool EndPainting() { return !painter_.isActive() || painter_.end(); }
    QPainter painter_;
};

class PdfOutput : public PaintedOutput {
public:
    explicit PdfOutput(QString path) : path_(std::move(path)) {}
    bool Begin(const QString& title, QString*) override {
        buffer_.open(QIODevice::WriteOnly);
        writer_ = std::make_unique<QPdfWriter>(&buffer_);
        writer_->setResolution(1200);
        writer_->setPageLayout(LetterLayout());
        writer_->setTitle(title);
        writer_->setCreator(QStringLiteral("Morvanel"));
        return true;
    }
    bool End(QString* error) override {
        if (!EndPainting()) {
            if (error) *error = QStringLiteral("The PDF document could not be finished.");
            return false;
        }
        writer_.reset();
        if (buffer_.data().isEmpty()) return true;  // nothing was printed
        return common::WriteFileAtomically(path_, buffer_.data(), error);
    }
    void Abort() override {
        if (painter_.isActive()) painter_.end();
        writer_.reset();
    }

protected:
    QPagedPaintDevice* Device() override { return writer_.get(); }

private:
    QString path_;
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
};

class DeviceOutput : public PaintedOutput {
public:
    explicit DeviceOutput(QString name) : name_(std::move(name)) {}
    bool Begin(const QString& title, QString* error) override {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPrinterName(name_);
        if (!printer_->isValid()) {
            if (error) *error = QStringLiteral("The printer \"%1\" is not available.").arg(name_);
            return false;
        }
        printer_->setPageLayout(LetterLayout());
        printer_->setDocName(title);
        printer_->setCopyCount(1);  // the printer object repeats the pages itself
        return true;
    }
    bool End(QString* error) override {
        if (!EndPainting()) {
            if (error) *error = QStringLiteral("The printer could not finish the document.");
            return false;
        }
        return true;
    }
    void Abort() override {
        if (printer_ && painter_.isActive()) printer_->abort();
        if (painter_.isActive()) painter_.end();
    }

protected:
    QPagedPaintDevice* Device() override { return printer_.get(); }

private:
    QString name_;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace

std::unique_ptr<Output> MakePdfOutput(const QString& path) { return std::make_unique<PdfOutput>(path); }
std::unique_ptr<Output> MakeDeviceOutput(const QString& printerName) { return std::make_unique<DeviceOutput>(printerName); }

}  // namespace print
