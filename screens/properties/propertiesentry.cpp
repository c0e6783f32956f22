/*
 * Connects the designer's request signal to the item dialog, passing on the kind and index it
 * carries.
 */
#include "screens/properties/propertiesentry.h"

#include "screens/properties/frmproperties.h"
#include "screens/testscreen.h"

#include <QPointer>

namespace screens::properties {

void ConnectPropertiesDialog(TestScreen& screen, QWidget* parent) {
    // Turns null if the parent is destroyed first, so no dangling pointer is passed on.
    QPointer<QWidget> owner = parent;
    // With the screen as context, the connection ends before the captured reference can dangle.
    QObject::connect(&screen.Design(), &Designer::propertiesRequested, &screen,
                     [&screen, owner](const QString& kind, int index) {
                         screen.RefreshEnv();
                         ShowItemProperties(screen.State(), screen.Items(), kind, index, owner.data());
                     });
}

}  // namespace screens::properties
