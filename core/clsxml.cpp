#include "core/clsxml.h"

#include "common/atomicwrite.h"
#include "common/filebytes.h"
#include "common/damagedfile.h"
#include "common/paths.h"
#include "common/vbtext.h"
#include "platform/dialogs/dialogs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// An XML element name: a letter or "_" first, then letters, digits, ".", "-" or "_".
bool ValidName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_\\x{80}-\\x{FFFF}][A-Za-z0-9._\\-\\x{80}-\\x{FFFF}]*$"));
    return !name.isEmpty() && re.match(name).hasMatch();
}

// A value as XML can hold it and its reader gives it back: characters XML 1.0 cannot hold are
// dropped, line ends become the reader's "\n", and a value of blanks only (which the reader drops)
// is empty. Without this a control character in a value made the whole saved file unreadable.
QString XmlText(const QString& v) {
    QString out;
    out.reserve(v.size());
    bool blank = true;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < v.size() && v[i + 1].isLowSurrogate()) {
            out += c;
            out += v[++i];
            blank = false;
            continue;
        }
        if (u == u'\r') {
            out += QLatin1Char('\n');
            if (i + 1 < v.size() && v[i + 1] == QLatin1Char('\n')) ++i;
            continue;
        }
        if (c.isSurrogate() || (u < 0x20 && u != u'\t' && u != u'\n') || u == 0xFFFE || u == 0xFFFF) continue;
        blank = blank && (u == u' ' || u == u'\t' || u == u'\n');
        out += c;
    }
    return blank ? QString() : out;
}

// Stray text beside elements (in a group, say) loses the blanks and line ends around it, which the
// indented layout adds again on every save; so a saved file saves again to the same bytes.
void TrimTextBesideElements(QDomNode node) {
    bool hasElement = false;
    for (QDomNode c = node.firstChild(); !c.isNull(); c = c.nextSibling()) {
        if (c.isElement()) {
            hasElement = true;
            TrimTextBesideElements(c);
        }
    }
    if (!hasElement) return;
    for (QDomNode c = node.firstChild(); !c.isNull();) {
        const QDomNode next = c.nextSibling();
        if (c.isText() && !c.isCDATASection()) {
            QDomText t = c.toText();
            const QString trimmed = t.data().trimmed();
            if (trimmed.isEmpty())
                node.removeChild(c);
            else
                t.setData(trimmed);
        }
        c = next;
    }
}

QString Element(const QString& indent, const QString& name, const QString& value) {
    return indent + QLatin1Char('<') + name + QLatin1Char('>') + XmlText(value).toHtmlEscaped() + QStringLiteral("</") + name +
           QLatin1Char('>') + kCrLf;
}

QString Open(const QString& indent, const QString& name) { return indent + QLatin1Char('<') + name + QLatin1Char('>') + kCrLf; }
QString Close(const QString& indent, const QString& name) { return indent + QStringLiteral("</") + name + QLatin1Char('>') + kCrLf; }

}  // namespace

clsXML::clsXML(QObject* parent) : QObject(parent) {}

clsXML::~clsXML() { SaveCreatedDefaults(); }

void clsXML::SaveCreatedDefaults() {
    if (!createdUnsaved_ || ReadOnly) return;
    createdUnsaved_ = false;
    Save(openedFile_);
}

QDomElement FirstChildNamed(const QDomNode& parent, const QString& name) {
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (SameXmlName(e.tagName(), name)) return e;
    return {};
}

bool SameXmlName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QDomElement clsXML::Find(const QString& group, const QString& parameter) const {
    const QDomElement root = doc_.documentElement();
    if (root.isNull() || root.tagName() != xMLRoot) return {};
    if (group.isEmpty()) return {};
    const QDomElement g = FirstChildNamed(root, group);
    if (parameter.isNull() || g.isNull()) return g;
    return parameter.isEmpty() ? QDomElement() : FirstChildNamed(g, parameter);
}

bool clsXML::Store(const QString& text) {
    const QString value = XmlText(text);
    if (!open_ || !ValidName(Application) || !ValidName(Parameter)) return false;
    QDomElement root = doc_.documentElement();
    if (root.isNull() || root.tagName() != xMLRoot) return false;  // never append to a foreign root
    // A group or parameter the file spells in another case is that one: written in place, as spelled.
    QDomElement group = Find(Application, QString());
    if (group.isNull()) group = root.appendChild(doc_.createElement(Application)).toElement();
    QDomElement param = FirstChildNamed(group, Parameter);
    if (param.isNull()) param = group.appendChild(doc_.createElement(Parameter)).toElement();
    while (param.hasChildNodes()) param.removeChild(param.firstChild());
    // An empty value is an empty element, as the file gives it back (no empty text node).
    if (!value.isEmpty()) param.appendChild(doc_.createTextNode(value));
    return true;
}

bool clsXML::Save(const QString& file, common::WriteNote note) {
    // No declaration and nothing else around the root, so line 1 starts with the root tag and line 2
    // holds the first group.
    for (QDomNode n = doc_.firstChild(); !n.isNull();) {
        const QDomNode next = n.nextSibling();
        if (n.isProcessingInstruction() || n.isComment()) doc_.removeChild(n);
        n = next;
    }
    TrimTextBesideElements(doc_.documentElement());
    QString text = doc_.toString(2);
    text.replace(QStringLiteral("\n"), kCrLf);
    return Write(text.toUtf8(), file, note);
}

bool clsXML::Write(const QByteArray& bytes, const QString& file, common::WriteNote note) {
    lastError_.clear();
    return common::WriteFileAtomically(common::ResolvePath(file), bytes, &lastError_, note);
}

QString clsXML::NewFileText() const {
    if (Application.isEmpty() || xMLRoot.isEmpty()) return QString();
    if (!ValidName(Application) || !ValidName(xMLRoot) || (!Parameter.isEmpty() && !ValidName(Parameter))) return QString();
    QString text = Open(QString(), xMLRoot) + Open(QString(8, QLatin1Char(' ')), Application);
    if (!Parameter.isEmpty()) {
        const QString value = !DefaultValue.isEmpty() ? DefaultValue : !NewValue.isEmpty() ? NewValue : QStringLiteral("0");
        text += Element(QString(16, QLatin1Char(' ')), Parameter, value);
    }
    return text + Close(QString(8, QLatin1Char(' ')), Application) + Close(QString(), xMLRoot) + kCrLf;
}

namespace {
// The parser's reason and where it stopped: "Premature end of document at line 3, column 1". The
// reason comes as a sentence; its full stop would stand inside ours.
QString ParseFault(QString why, int line, int column) {
    why = why.trimmed();
    while (why.endsWith(QLatin1Char('.'))) why.chop(1);
    return QStringLiteral("%1 at line %2, column %3").arg(why).arg(line).arg(column);
}
}  // namespace

namespace {
// Whether no name SameXmlName matches was seen before; notes it.
bool Unseen(QSet<QString>& seen, const QString& name) {
    const qsizetype before = seen.size();
    seen.insert(name.toCaseFolded());
    return seen.size() != before;
}
}  // namespace

common::ReadVerdict XmlVerdict(const QByteArray& bytes, const QString& root) {
    common::ReadVerdict verdict;
    if (bytes.isEmpty()) {
        verdict.damage = QStringLiteral("it is empty");
        return verdict;
    }
    QDomDocument doc;
    QString why;
    int line = 0, column = 0;
    if (!doc.setContent(bytes, &why, &line, &column)) {
        verdict.damage = QStringLiteral("it does not parse (%1): it is cut short or garbage").arg(ParseFault(why, line, column));
        return verdict;
    }
    const QDomElement top = doc.documentElement();
    if (top.tagName() != root) {
        verdict.damage = QStringLiteral("its root element is <%1>, not <%2>").arg(top.tagName(), root);
        return verdict;
    }
    // Only the first group of a name, and the first parameter of a name in it, are read.
    QSet<QString> groups;
    for (QDomElement g = top.firstChildElement(); !g.isNull(); g = g.nextSiblingElement()) {
        if (!Unseen(groups, g.tagName())) continue;
        QSet<QString> seen;
        QStringList names;
        for (QDomElement e = g.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            if (Unseen(seen, e.tagName())) names << e.tagName();
        verdict.names.append({g.tagName(), names});
    }
    return verdict;
}

void clsXML::CreateXmlFile() {
    const QString text = NewFileText();
    if (!text.isEmpty()) Write(text.toUtf8(), XmlFile);
}

void clsXML::OpenXmlFile(const QString& DefaultNewFile) { OpenDocument(DefaultNewFile, false); }

void clsXML::ReplaceXmlFile(const QString& DefaultNewFile) { OpenDocument(DefaultNewFile, true); }

void clsXML::OpenDocument(const QString& DefaultNewFile, bool replace) {
    if (XmlFile.isEmpty()) return;
    SaveCreatedDefaults();
    doc_ = QDomDocument();
    open_ = false;
    const QString path = common::ResolvePath(XmlFile);
    QByteArray bytes;
    const bool created = replace || !QFile::exists(path);
    if (created) {
        // A new file starts in memory, from the template or as the one entry CreateXmlFile writes, and
        // is written by the store's save: a creation that fails leaves no file behind.
        const QString templ = DefaultNewFile.isEmpty() ? QString() : common::ResolvePath(DefaultNewFile);
        QFile source(templ);
        bytes = !templ.isEmpty() && source.open(QIODevice::ReadOnly) ? source.readAll() : NewFileText().toUtf8();
    } else {
        bytes = common::ReadFileBytes(path).value_or(QByteArray());
    }
    QDomDocument loaded;
    missing_.clear();
    QString why;
    int line = 0, column = 0;
    if (bytes.isEmpty() || !loaded.setContent(bytes, &why, &line, &column)) {
        lastError_ = bytes.isEmpty() ? QStringLiteral("The file is empty or cannot be read.")
                                     : QStringLiteral("The file is damaged: %1.").arg(ParseFault(why, line, column));
        if (ReportErrors)
            dialogs::MsgBox(QStringLiteral("Error In XML File\r\n") + QDir::toNativeSeparators(path) +
                                QStringLiteral("\r\n") + lastError_,
                            dialogs::vbOKOnly + dialogs::vbCritical, dialogs::AppTitle());
        return;
    }
    // Values are read as a save leaves them (text beside elements trimmed).
    TrimTextBesideElements(loaded.documentElement());
    doc_ = loaded;
    open_ = true;
    openedFile_ = XmlFile;
    createdUnsaved_ = created;
}

QVariant clsXML::ReadXmlFile() {
    if (!open_) return QString();
    QDomElement e = Find(Application, Parameter);
    QString text;
    if (e.isNull()) {
        missing_.append(Application + QLatin1Char('/') + Parameter);
        if (DefaultValue.isEmpty()) DefaultValue = QStringLiteral("Default");
        if (Store(DefaultValue)) createdUnsaved_ = true;
        e = Find(Application, Parameter);
        // A parameter that cannot be created (foreign root, invalid name) reads as its default.
        text = e.isNull() ? DefaultValue : e.text();
    } else {
        text = e.text();
    }
    if (UseMaxMin) {
        if (vb::ToSingle(vb::Val(text)) > MaxValue) text = vb::SingleText(MaxValue, vb::LeadingZero::Without);
        if (vb::ToSingle(vb::Val(text)) < MinValue) text = vb::SingleText(MinValue, vb::LeadingZero::Without);
    }
    return text;
}

QVariant clsXML::WriteXmlFile() {
    Store(NewValue);
    return QVariant();
}

bool clsXML::SaveXmlFile() { return SaveXmlFile(nullptr); }

bool clsXML::SaveXmlFile(QString* error, common::WriteNote note) {
    if (!open_) return true;
    if (ReadOnly) {
        lastError_ = QStringLiteral("%1 was opened to be read only.").arg(XmlFile);
        return false;
    }
    open_ = false;
    createdUnsaved_ = false;
    if (Save(XmlFile, note)) return true;
    if (error) *error = lastError_;
    return false;
}

QString clsXML::CreateNewCycleConfigFile() const {
    const QString g(3, QLatin1Char(' ')), v(5, QLatin1Char(' '));
    QString t = Open(QString(), QStringLiteral("CycleConfigData")) + Open(g, QStringLiteral("CycleOptions"));
    const char* const options[][2] = {{"Description", "New"},   {"NumberOfSteps", "10"},  {"NumberOfCycles", "5"},
                                      {"CycleType", "2"},       {"DelayBeforeRead", "0.1"}, {"NumberToAverage", "10"},
                                      {"CycleStopStyle", "0"},  {"StopMinute", "0"},    {"StopCycle", "0"}};
    for (const auto& o : options) t += Element(v, QString::fromLatin1(o[0]), QString::fromLatin1(o[1]));
    t += Close(g, QStringLiteral("CycleOptions"));
    const struct {
        const char* group;
        const char* suffix;
        const char* value;
    } sets[] = {{"RPMStepInfoSet1", "_RPM", "1000"},
                {"CollectDataInfoSet1", "_CollectData", "True"},
                {"DwellAtRPMDataInfoSet1", "_DwellTime", "1"}};
    for (const auto& s : sets) {
        t += Open(g, QString::fromLatin1(s.group));
        for (int n = 1; n <= 5000; ++n)
            t += Element(v, QStringLiteral("Step_") + QString::number(n) + QString::fromLatin1(s.suffix), QString::fromLatin1(s.value));
        t += Close(g, QString::fromLatin1(s.group));
    }
    return t + Close(QString(), QStringLiteral("CycleConfigData"));
}

QString clsXML::CreateNewValveTrainConfigFile() const {
    const QString g(1, QLatin1Char(' ')), v(3, QLatin1Char(' ')), s(5, QLatin1Char(' '));
    QString t = Open(QString(), QStringLiteral("ValveTrainConfigData")) + Open(g, QStringLiteral("ValveTrainConfigurations"));
    const char* const options[][2] = {
        {"Description", "Laser"}, {"NumberOfSteps", "10"},      {"NumberOfSignals", "2"},
        {"RevsToCollect", "9"},   {"DelayBeforeRead", "1"},     {"NumberOfSamplesToCollect", "9360"},
        {"NumberPointsDrop", "2"}, {"NumberCyclesToAverage", "9"}, {"GraphBackColor", "0"},
        {"GridLineColor", "-2147483637"}, {"EncoderResolution", "720"}};
    for (const auto& o : options) t += Element(v, QString::fromLatin1(o[0]), QString::fromLatin1(o[1]));
    t += Close(g, QStringLiteral("ValveTrainConfigurations")) + Open(g, QStringLiteral("ValveTrainSignalConfigurations"));
    for (int k = 0; k <= 7; ++k) {
        const QString one = k == 1 ? QStringLiteral("1") : QStringLiteral("0");
        const QString signal[][2] = {
            {"SignalDescription", QStringLiteral("Signal ") + QString::number(k)},
            {"TraceType", one}, {"Channel", one}, {"Type", one}, {"Voltage", "0"}, {"LowLimit", "0"},
            {"HighLimit", "0.65"}, {"InvertSignal", "0"}, {"SmoothingNumber", "0"}, {"BaselineColor", "16711680"},
            {"BaselineWidth", "1"}, {"DataLineColor", "255"}, {"DataLineWidth", "2"}, {"DeltaLineColor", "65535"},
            {"DeltaLineWidth", "1"}};
        for (const auto& e : signal) t += Element(v, e[0] + QString::number(k), e[1]);
    }
    t += Close(g, QStringLiteral("ValveTrainSignalConfigurations")) + Open(g, QStringLiteral("RPMStepInfoSet1"));
    for (int n = 1; n <= 5000; ++n) t += Element(s, QStringLiteral("Step_") + QString::number(n) + QStringLiteral("_RPM"), QStringLiteral("1000"));
    t += Close(g, QStringLiteral("RPMStepInfoSet1"));
    return t + QStringLiteral("</ValveTrainConfigData>");
}
