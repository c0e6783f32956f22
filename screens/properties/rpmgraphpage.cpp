/*
 * Edits the look of an RPM graph and shows each accepted edit at once on a preview graph. Build
 * makes the controls and connects them to UpdateRPMGraph, Load fills them from a record, and Store
 * writes them back to one. PutPage is the single path from the controls to a graph, used for the
 * preview and, in ApplyLive, for the graph on the screen. The line width exists twice, as typed
 * text and as width_: drawing uses width_, while Validate and Store read the text, so the two can
 * differ while a bad width stands in the box.
 */
#include "screens/properties/rpmgraphpage.h"

#include "screens/properties/pagekit.h"
#include "screens/properties/previewslider.h"

#include "screens/itemsetup.h"

#include "common/vbtext.h"
#include "controls/plotvane/graph.h"
#include "widgets/linewidth.h"

#include <QComboBox>
#include <QLineEdit>

namespace screens::properties {

using records::ControlInfo;

namespace {
constexpr double kFieldLeft = 1305;
QStringList YesNo() { return {QStringLiteral("Yes"), QStringLiteral("No")}; }
}  // namespace

void RPMGraphPage::Build(QWidget* general, QWidget*, QWidget* preview) {
    picRPMGeneral = new QWidget(general);
    PlaceTwips(picRPMGeneral, 60, 60, 5565, 3630);
    QWidget* p = picRPMGeneral;
    // Captions sit 30 twips below the top they are given, so each call passes the same top as the
    // field beside it.
    const auto caption = [p](const char* text, double top) { AddCaption(p, QLatin1String(text), 45, top + 30, 1215); };
    caption("Description:", 15);
    txtRPMDescription = AddFieldBox(p, BlankRecord().Description, kFieldLeft, 15, 3525);
    caption("Data Line Width:", 345);
    txtDataLineWidth = AddTextBox(p, kFieldLeft, 345, 500);
    caption("Back Color:", 690);
    picRPMBackColor = new ColorBox(p, kFieldLeft, 690);
    caption("Data Color:", 1035);
    picRPMDataColor = new ColorBox(p, kFieldLeft, 1035);
    caption("Data Rev Color:", 1380);
    picRPMDataRevColor = new ColorBox(p, kFieldLeft, 1380);
    caption("X Grid Color:", 1725);
    picRPMXGridColor = new ColorBox(p, kFieldLeft, 1725);
    caption("Show X Grid:", 2115);
    cmbRPMShowXGrid = AddList(p, {}, kFieldLeft, 2115, 1110);
    caption("Y Grid Color:", 2490);
    picRPMYGridColor = new ColorBox(p, kFieldLeft, 2490);
    caption("Show Y Grid:", 2880);
    cmbRPMShowYGrid = AddList(p, {}, kFieldLeft, 2880, 1110);
    graph = new Graph(preview);
    graph->setLoopGraph(false);
    PlaceTwips(graph, 60, 60, 4515, 3675);

    connect(txtRPMDescription, &QLineEdit::textChanged, this, &RPMGraphPage::UpdateRPMGraph);
    // Only a width the graphs draw reaches the preview; anything else typed is refused at once.
    connect(txtDataLineWidth, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (const auto width = widgets::LineWidthOf(t)) {
            width_ = *width;
            UpdateRPMGraph();
        }
    });
    // textEdited fires for typing only, not for setText, so Load can show a record's width without
    // raising the refusal. An empty box passes here, to let the user clear it and type anew;
    // Validate catches it if it stays empty.
    connect(txtDataLineWidth, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (!t.trimmed().isEmpty() && !widgets::LineWidthOf(t)) widgets::RefuseLineWidth(txtDataLineWidth, width_);
    });
    // Runs after all controls and the graph exist: adding items to an empty list moves its index
    // from -1 to 0, which already calls UpdateRPMGraph, and PutPage reads every control. Index 0
    // is Yes and 1 is No, as PutPage, Load and Store assume.
    for (QComboBox* list : {cmbRPMShowXGrid, cmbRPMShowYGrid}) {
        connect(list, &QComboBox::currentIndexChanged, this, &RPMGraphPage::UpdateRPMGraph);
        list->addItems(YesNo());
        list->setCurrentIndex(1);
    }
    for (ColorBox* box : {picRPMBackColor, picRPMDataColor, picRPMDataRevColor, picRPMXGridColor, picRPMYGridColor})
        connect(box, &ColorBox::doubleClicked, this, [this, box] {
            if (const auto colour = ChooseColour(*box)) {
                box->SetColor(*colour);
                UpdateRPMGraph();
            }
        });
}

void RPMGraphPage::Load(const ControlInfo& r) {
    txtRPMDescription->setText(r.Description.Trimmed().trimmed());
    // Set before the text, whose change signal redraws with width_. A record width that
    // LineWidthOf does not accept is drawn as 1 but still shown in the box as it is, and Validate
    // then refuses it.
    width_ = widgets::LineWidthOf(QString::number(r.DataSetLineWidth(1))).value_or(1);
    txtDataLineWidth->setText(QString::number(r.DataSetLineWidth(1)));
    picRPMBackColor->SetColor(static_cast<uint32_t>(r.BackColor));
    picRPMDataColor->SetColor(static_cast<uint32_t>(r.DataSetColor(1)));
    picRPMXGridColor->SetColor(static_cast<uint32_t>(r.XGridColor));
    picRPMYGridColor->SetColor(static_cast<uint32_t>(r.YGridColor));
    picRPMDataRevColor->SetColor(static_cast<uint32_t>(r.DataRevColor));
    cmbRPMShowXGrid->setCurrentIndex(r.DrawXGrid ? 0 : 1);
    cmbRPMShowYGrid->setCurrentIndex(r.DrawYGrid ? 0 : 1);
    // The preview as the screen sets up the item, over the record's own points (steps beyond the cycle in
    // force plot at 0 RPM), its own x scale and no loop; every point drawn in the rev colour to begin with.
    Graph& g = *graph;
    ScreenEnv env = frame_.Env();
    // env is a local copy, so these two changes stay within the preview. The step count is held to
    // the 16-bit range: 40000 points become 32767.
    env.numberOfSteps = std::clamp<int32_t>(r.NumDataPoints, -32768, 32767);
    env.numberOfCycles = 0;
    SetupRPMGraphProperties(g, r, env);
    g.setXmax(static_cast<float>(r.XMax));
    g.setDataPointsToDisplay(0);
    g.DrawGraph();
    // Read after the setup, which decides the number of points; the slider then runs from 0 to
    // that count.
    const int n = g.NumDataPoints();
    frame_.Slider().SetupSliderMinMax(0, n);
    frame_.Slider().SetValueQuietly(0);
}

void RPMGraphPage::PutPage(Graph& g) const {
    // Selects data set 1 first, because the colour and width setters below name no set.
    g.setDataSetNumber(1);
    g.setBackColor(picRPMBackColor->Color());
    g.setDataSetColor(picRPMDataColor->Color());
    g.setDataRevColor(picRPMDataRevColor->Color());
    g.setXGridColor(picRPMXGridColor->Color());
    g.setYGridColor(picRPMYGridColor->Color());
    g.setDataSetLineWidth(width_);
    g.setDrawXGrid(cmbRPMShowXGrid->currentIndex() == 0);
    g.setDrawYGrid(cmbRPMShowYGrid->currentIndex() == 0);
    // One grid line per data point, taken from the graph itself, so the setup has to come before
    // PutPage.
    g.setNumXGridLines(g.NumDataPoints());
    g.DrawGraph();
}

void RPMGraphPage::UpdateRPMGraph() {
    if (!graph) return;
    PutPage(*graph);
    frame_.MarkChanged();
}

void RPMGraphPage::SliderScrolled(int v) {
    graph->setDataPointsToDisplay(v);
    graph->DrawGraph();
}

QString RPMGraphPage::Validate() const {
    if (!widgets::LineWidthOf(txtDataLineWidth->text())) return widgets::LineWidthRefusal();
    return QString();
}

void RPMGraphPage::Store(ControlInfo& r) const {
    r.Description = txtRPMDescription->text();
    r.DataSetNumber = 1;
    r.BackColor = static_cast<int32_t>(picRPMBackColor->Color());
    r.DataRevColor = static_cast<int32_t>(picRPMDataRevColor->Color());
    r.DataSetColor(1) = static_cast<int32_t>(picRPMDataColor->Color());
    // Text that names no width leaves the record's own width in place.
    r.DataSetLineWidth(1) = widgets::LineWidthOf(txtDataLineWidth->text()).value_or(r.DataSetLineWidth(1));
    r.XGridColor = static_cast<int32_t>(picRPMXGridColor->Color());
    r.YGridColor = static_cast<int32_t>(picRPMYGridColor->Color());
    r.DrawXGrid = cmbRPMShowXGrid->currentIndex() == 0;
    r.DrawYGrid = cmbRPMShowYGrid->currentIndex() == 0;
    // Clamped before the cast, so a large count ends at 32767 instead of wrapping to a negative
    // number.
    r.NumXGridLines = static_cast<int16_t>(std::clamp<int32_t>(r.NumDataPoints, -32768, 32767));
}

// The setup from the record comes first and the page's values go on top. Unlike Load, the frame's
// environment is used unchanged, so the graph keeps the step count of the frame and not that of
// the record. An element that is no Graph is left alone.
void RPMGraphPage::ApplyLive(const ControlInfo& r, const LiveItem& live) {
    auto* g = qobject_cast<Graph*>(live.element);
    if (!g) return;
    ScreenEnv env = frame_.Env();
    SetupRPMGraphProperties(*g, r, env);
    PutPage(*g);
}

}  // namespace screens::properties
