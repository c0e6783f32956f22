#pragma once
// Port of printing and reports (reports/): the settings listing. The default prints nothing.
#include <QList>
#include <QPair>
#include <QString>

namespace ports {

class Printing {
public:
    virtual ~Printing() = default;
    // rows: (key, value) pairs of the settings page's list; an empty list prints nothing.
    virtual void PrintRegFileInfo(const QList<QPair<QString, QString>>& /*rows*/) {}
};

}  // namespace ports
