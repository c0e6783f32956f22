#pragma once
// The two outputs of the printer object: a PDF file (made in memory, written whole at the end of the
// job) and an installed printer.
#include "platform/print/printer.h"

namespace print {

std::unique_ptr<Output> MakePdfOutput(const QString& path);
// Sends each page once: the copies, collation, duplex and colour mode go to the printer's queue.
std::unique_ptr<Output> MakeDeviceOutput(const QString& printerName, const PageSetup& setup);

}  // namespace print
