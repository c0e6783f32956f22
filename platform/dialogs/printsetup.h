#pragma once
// The printer dialog as the Print Setup commands show it: it chooses the printer and its settings and
// prints nothing, so it is titled "Print Setup" and its confirm button reads "OK".
class QPrintDialog;

namespace dialogs {

void MakePrintSetup(QPrintDialog& dialog);

}  // namespace dialogs
