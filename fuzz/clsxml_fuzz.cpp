// clsXML over any XML file: every value it reads is read back the same after a save, a value written
// to an existing or a new parameter reads back as written, and a second save changes no byte.
#include "fuzz/fuzzing.h"
#include "fuzz/fuzzing_app.h"

#include "core/clsxml.h"

#include <QDomDocument>
#include <QList>

namespace {

struct Entry {
    QString group;
    QString parameter;
    QString value;
};

// The root's name and up to 16 group / parameter pairs of the document that hold a value (text, no
// elements), as the store addresses them.
QList<Entry> Entries(const QByteArray& bytes, QString& root) {
    QDomDocument doc;
    QList<Entry> out;
    if (!doc.setContent(bytes)) return out;
    root = doc.documentElement().tagName();
    for (QDomElement g = doc.documentElement().firstChildElement(); !g.isNull() && out.size() < 16; g = g.nextSiblingElement())
        for (QDomElement p = g.firstChildElement(); !p.isNull() && out.size() < 16; p = p.nextSiblingElement())
            if (p.firstChildElement().isNull()) out.append({g.tagName(), p.tagName(), {}});  // values are text
    return out;
}

QString Read(clsXML& x, const Entry& e) {
    x.Application = e.group;
    x.Parameter = e.parameter;
    x.DefaultValue = QStringLiteral("0");
    return x.ReadXmlFile().toString();
}

clsXML& Open(clsXML& x, const QString& path, const QString& root) {
    x.XmlFile = path;
    x.xMLRoot = root;
    x.UseMaxMin = false;
    x.OpenXmlFile();
    return x;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Application();
    fuzzing::Fields in(data, size);
    const QString value = QString::fromUtf8(in.Next());
    const QByteArray original = in.Rest();
    const QString path = fuzzing::ScratchFolder() + QStringLiteral("/Configurations.xml");
    fuzzing::WriteFile(path, original);
    QString root;
    QList<Entry> entries = Entries(original, root);
    clsXML x;
    if (!Open(x, path, root).IsOpen()) return 0;
    for (Entry& e : entries) e.value = Read(x, e);
    // The value goes to the first parameter, or to a new one.
    Entry target = entries.isEmpty() ? Entry{QStringLiteral("Fuzz"), QStringLiteral("Value"), {}} : entries.first();
    x.Application = target.group;
    x.Parameter = target.parameter;
    x.NewValue = value;
    x.WriteXmlFile();
    target.value = Read(x, target);
    FUZZ_CHECK(x.SaveXmlFile());
    const QByteArray saved = fuzzing::ReadFile(path);

    clsXML again;
    FUZZ_CHECK(Open(again, path, root).IsOpen());
    for (const Entry& e : entries)
        if (e.group != target.group || e.parameter != target.parameter) FUZZ_CHECK(Read(again, e) == e.value);
    FUZZ_CHECK(Read(again, target) == target.value);
    FUZZ_CHECK(again.SaveXmlFile());
    fuzzing::CheckSameBytes(saved, fuzzing::ReadFile(path), "a second save changes the file");
    return 0;
}
