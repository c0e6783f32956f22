/*
 * Moves a check-info record between memory and the CheckInfo group of an XML file, driven by the
 * kCheckInfoFields table. Both directions point the store at file, root and group, open it and
 * test IsOpen before touching a value. Parameter then selects the element for each read or write.
 * The reader works on a copy and the writer saves once after the loop, so neither hands over a
 * half-finished result.
 */
#include "checkinfo/checkinfoxml.h"

#include "common/paths.h"
#include "core/clsxml.h"
#include "records/valvetraininfo.h"
#include "core/frmsplashmessage.h"

#include "common/clock.h"
#include "common/operation.h"

#include <QCoreApplication>
#include <QDir>


namespace checkinfo {

using records::CheckInfoForm;
using records::kCheckInfoFields;

namespace {
const QString kGroup = QStringLiteral("CheckInfo");

QString CannotOpen(const QString& file) { return CannotReadCheckInfo(file); }
}  // namespace

QString CannotReadCheckInfo(const QString& file)
{
    return QStringLiteral("Cannot read the check info of %1").arg(QDir::toNativeSeparators(file));
}

bool ReadCheckInfoXml(const QString& xmlFile, const QString& xmlRoot, records::CheckInfo& checkInfo,
                      bool useDefaultCheckInfo, QString* error, records::FileUse use)
{
    const bool opened = use == records::FileUse::Opened;
    clsXML xml;
    xml.XmlFile = xmlFile;
    xml.xMLRoot = xmlRoot;
    xml.Application = kGroup;
    // For an opened file the store stays silent and its LastError text goes into *error instead;
    // otherwise the store reports errors itself.
    xml.ReadOnly = opened;
    xml.ReportErrors = !opened;
    xml.OpenXmlFile();
    if (!xml.IsOpen()) {
        if (error)
            *error = opened ? CannotOpen(xmlFile) + QStringLiteral("\r\n") + xml.LastError() : CannotOpen(xmlFile);
        return false;
    }
    // Fields go into this copy first, so the early return below leaves the caller's record
    // unchanged.
    records::CheckInfo read = checkInfo;
    xml.UseMaxMin = false;
    for (const auto& f : kCheckInfoFields) {
        xml.Parameter = QString::fromLatin1(f.key);
        // The default depends on the flag: a missing LiftInt becomes 620 with useDefaultCheckInfo
        // and 1 without it.
        xml.DefaultValue = records::CheckInfoDefault(f, CheckInfoForm::Xml, useDefaultCheckInfo);
        records::SetField(read, f, xml.ReadXmlFile().toString());
    }
    // Tested after the loop so that the message can cover all the missing keys, not just the
    // first.
    if (opened && !xml.MissingValues().isEmpty()) {
        if (error)
            *error = CannotOpen(xmlFile) + QStringLiteral("\r\n") + records::MissingValuesText(xml.MissingValues());
        return false;
    }
    checkInfo = read;
    return true;
}

bool SaveCheckInfoXml(const QString& xmlFile, const QString& xmlRoot, const records::CheckInfo& checkInfo,
                      const QString& templateFile, QString* error)
{
    const common::Operation work(common::OperationKind::FileWork);
    clsXML xml;
    frmSplashMessage splash;
    splash.setMessage(QStringLiteral("Saving Check Info Data..."));
    splash.setProgressMax(10);
    splash.setProgressMin(0);
    splash.setProgressVisible(true);
    splash.CenterSplashForm = true;
    splash.ShowSplashMessage();
    // Lets the splash paint before the work below occupies the thread.
    common::DoEvents();
    xml.XmlFile = xmlFile;
    xml.xMLRoot = xmlRoot;
    xml.Application = kGroup;
    xml.OpenXmlFile(templateFile);
    if (!xml.IsOpen()) {
        // Each way out after ShowSplashMessage has to unload the splash, this early one included.
        splash.UnloadSplashMessage();
        if (error)
            *error = QStringLiteral("Cannot write %1").arg(xmlFile);
        return false;
    }
    // Ten progress steps over the 43 keys.
    auto advance = [&splash](int keyNo) {
        // Pairs of key number and steps to add. The steps sum to 1+2+2+1+1+1+2 = 10, the maximum
        // set above, so a changed pair must keep that sum.
        static const int steps[][2] = {{1, 1}, {2, 2}, {11, 2}, {19, 1}, {24, 1}, {34, 1}, {42, 2}};
        for (const auto& s : steps)
            if (s[0] == keyNo)
                splash.setProgressDone(splash.ProgressDone() + s[1]);
    };
    for (const auto& f : kCheckInfoFields) {
        xml.Parameter = QString::fromLatin1(f.key);
        xml.NewValue = records::FieldText(checkInfo, f);
        xml.WriteXmlFile();
        advance(f.keyNo);
    }
    // The result is held so that the splash is gone before the caller can show an error.
    const bool saved = xml.SaveXmlFile(error);
    splash.UnloadSplashMessage();
    return saved;
}

}  // namespace checkinfo
