#pragma once
// The two outputs of the printer object: a PDF file (made in memory, written whole at the end of the
// job) and an installed printer.
#include "platform/print/printer.h"

namespace print {

std::unique_ptr<Output> MakePdfOutput(const QString& path);
// Prints on the printer Print Setup filled in (Printer::SetupPrinter), each page once: the copies,
// collation, duplex, colour mode and every option the dialog set go to the printer's queue.
std::unique_ptr<Output> MakeDeviceOutput(QPrinter& printer, const PageSetup& setup);

}  // namespace print
