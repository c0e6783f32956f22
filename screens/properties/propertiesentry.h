#pragma once
// Where the designer's "Properties" command meets the dialog.
class QWidget;

namespace screens {
class TestScreen;
}

namespace screens::properties {

// Opens the item properties dialog, over `parent`, whenever the screen's designer asks for one.
void ConnectPropertiesDialog(TestScreen& screen, QWidget* parent);

}  // namespace screens::properties
