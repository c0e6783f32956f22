#pragma once
// Named parameter values in an XML file, addressed root / group (Application) / parameter, with the
// calling pattern of Cordalis: set the file, root and group, OpenXmlFile, then read with a default
// and an optional clamp, or write, and SaveXmlFile at the end. A missing parameter is created with
// its default; the defaults a store creates are saved together, in one write of the file, when the
// store is closed: by SaveXmlFile, by the next OpenXmlFile, or when the object ends.
#include "common/backupkeeper.h"
#include "common/writenote.h"

#include <QDomDocument>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// What the store makes of the bytes of an XML file whose root element must be `root`: what is wrong
// with them (empty, does not parse (cut short, garbage: with the line and column) or another root),
// and the groups under the root and the parameters in each as the store looks them up (the first of a
// name in any case).
common::ReadVerdict XmlVerdict(const QByteArray& bytes, const QString& root);

// Group and parameter names are matched in any case, as the file spells them (the root, which names the
// kind of file, exactly).
bool SameXmlName(const QString& a, const QString& b);
// The first child element of `parent` named `name` in any case; null when there is none.
QDomElement FirstChildNamed(const QDomNode& parent, const QString& name);

class clsXML : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString XmlFile MEMBER XmlFile)
    Q_PROPERTY(QString xMLRoot MEMBER xMLRoot)
    Q_PROPERTY(QString Application MEMBER Application)
    Q_PROPERTY(QString Parameter MEMBER Parameter)
    Q_PROPERTY(QString DefaultValue MEMBER DefaultValue)
    Q_PROPERTY(QString NewValue MEMBER NewValue)
    Q_PROPERTY(bool UseMaxMin MEMBER UseMaxMin)
    Q_PROPERTY(float MinValue MEMBER MinValue)
    Q_PROPERTY(float MaxValue MEMBER MaxValue)

public:
    explicit clsXML(QObject* parent = nullptr);
    // Saves the defaults created since the file was opened, when any.
    ~clsXML() override;

    Q_INVOKABLE QString CreateNewCycleConfigFile() const;
    Q_INVOKABLE QString CreateNewValveTrainConfigFile() const;
    // Writes a new file holding the current root, group and parameter.
    Q_INVOKABLE void CreateXmlFile();
    // Opens XmlFile. A missing file starts from the template (when given and present) or as the file
    // CreateXmlFile makes, in memory: it is written by the store's save (SaveXmlFile, the next
    // OpenXmlFile, or the end of the object), so a failed creation leaves no file.
    Q_INVOKABLE void OpenXmlFile(const QString& DefaultNewFile = QString());
    // Opens XmlFile as a missing one, whatever it holds now (another kind of file): the save replaces
    // it whole, and a failed save leaves it as it was.
    void ReplaceXmlFile(const QString& DefaultNewFile = QString());
    Q_INVOKABLE QVariant ReadXmlFile();
    Q_INVOKABLE QVariant WriteXmlFile();
    // Writes the document back (through the checked atomic writer) and closes the store. Does nothing
    // unless a document was opened, so a file that failed to open is left as it is. False when the
    // file could not be written (full disk, read-only file): the old file then stays byte for byte
    // and LastError() says why.
    Q_INVOKABLE bool SaveXmlFile();
    // As SaveXmlFile, with the reason of a failure in *error (when given). The write is noted to the
    // atomic writer's commit as a part of the file unless note says otherwise (a kind's whole save).
    bool SaveXmlFile(QString* error, common::WriteNote note = common::kPartWritten);

    bool IsOpen() const { return open_; }
    // The reason the last write of the file failed, or why a file opened did not parse; a write that
    // succeeds empties it.
    const QString& LastError() const { return lastError_; }

    QString XmlFile;
    QString xMLRoot;
    QString Application;
    QString Parameter;
    QString DefaultValue;
    QString NewValue;
    bool UseMaxMin = false;
    float MinValue = 0;
    float MaxValue = 0;
    // Opened only to be read (a file the operator opens): a missing parameter reads as its default
    // and is listed in MissingValues(), and nothing is ever written into the file.
    bool ReadOnly = false;
    // A file that does not parse is told in a box naming it and the reason; without, only LastError().
    bool ReportErrors = true;

    // "group/parameter" of each parameter read that the file did not hold, since it was opened.
    const QStringList& MissingValues() const { return missing_; }

private:
    void OpenDocument(const QString& DefaultNewFile, bool replace);
    QString NewFileText() const;
    QDomElement Find(const QString& group, const QString& parameter) const;
    bool Store(const QString& value);
    bool Save(const QString& file, common::WriteNote note = common::kPartWritten);
    bool Write(const QByteArray& bytes, const QString& file, common::WriteNote note = common::kPartWritten);
    void SaveCreatedDefaults();

    QDomDocument doc_;
    bool open_ = false;
    QString openedFile_;         // the file the document came from
    bool createdUnsaved_ = false;  // defaults created (or the file itself) and not yet in the file
    QString lastError_;
    QStringList missing_;
};
