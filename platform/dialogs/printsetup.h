#pragma once
// The printer dialog as the Print Setup commands show it: it chooses the printer and its settings and
// prints nothing, so it is titled "Print Setup" and its confirm button reads "OK". An existing file
// chosen in it is asked about by the printer as the first print into it starts, not by the dialog.
class QPrintDialog;

namespace dialogs {

void MakePrintSetup(QPrintDialog& dialog);

}  // namespace dialogs
