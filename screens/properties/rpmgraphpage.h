#pragma once
// The page of an RPM graph: description, data line width, five colours and the two grid switches, with
// the graph of the cycle's step RPMs as the preview.
#include "screens/properties/kindpage.h"

class Graph;
class QComboBox;
class QLineEdit;

namespace screens::properties {

class ColorBox;

class RPMGraphPage : public KindPage {
    Q_OBJECT
public:
    using KindPage::KindPage;

    void Build(QWidget* general, QWidget* special, QWidget* preview) override;
    void Load(const records::ControlInfo& r) override;
    QString Validate() const override;
    void Store(records::ControlInfo& r) const override;
    void ApplyLive(const records::ControlInfo& r, const LiveItem& live) override;
    void SliderScrolled(int v) override;

    // The page onto the preview graph, and the change mark.
    void UpdateRPMGraph();

    QWidget* picRPMGeneral = nullptr;
    QLineEdit* txtRPMDescription = nullptr;
    QLineEdit* txtDataLineWidth = nullptr;
    ColorBox* picRPMBackColor = nullptr;
    ColorBox* picRPMDataColor = nullptr;
    ColorBox* picRPMDataRevColor = nullptr;
    ColorBox* picRPMXGridColor = nullptr;
    ColorBox* picRPMYGridColor = nullptr;
    QComboBox* cmbRPMShowXGrid = nullptr;
    QComboBox* cmbRPMShowYGrid = nullptr;
    Graph* graph = nullptr;  // the preview

private:
    // The page's settings on a graph (data set 1).
    void PutPage(Graph& g) const;
    int16_t width_ = 1;  // the last width the box named, the one the preview draws
};

}  // namespace screens::properties
