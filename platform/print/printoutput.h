#pragma once
// The two outputs of the printer object: a PDF file (made in memory, written whole at the end of the
// job) and an installed printer.
#include "platform/print/printer.h"

namespace print {

std::unique_ptr<Output> MakePdfOutput(const QString& path);
// Prints on the queue of the choices, each page once: the copies, collation, duplex, colour mode, a
// range of pages and every option Print Setup set go to the queue.
std::unique_ptr<Output> MakeDeviceOutput(const dialogs::PrintChoices& choices);

}  // namespace print
