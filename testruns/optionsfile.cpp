/*
 * Decides whether a file belongs to the cycle or the valve-train options page, and words the
 * refusal. The first item of the file is compared with the known markers, and the checks in
 * records are asked as well when it does not settle the matter. The cycle answer is worked out
 * first for either page, because the valve-train answer depends on it.
 */
#include "testruns/optionsfile.h"

#include "common/readline.h"
#include "common/vbtext.h"
#include "records/valvetraininfo.h"

#include <QDir>


namespace testruns {

QString FirstItemOfFile(const QString& fileName)
{
    const QList<QByteArray> lines = common::ReadFirstLines(fileName, 1, 64 * 1024);
    if (lines.isEmpty())
        return QString();
    QByteArray line = lines.front();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    QString text = vb::FromCp1252(line);
    int b = 0;
    while (b < text.size() && (text[b] == QLatin1Char(' ') || text[b] == QLatin1Char('\t')))
        ++b;
    text = text.mid(b);
    if (text.startsWith(QLatin1Char('"'))) {
        // A quoted item keeps its commas and inner blanks: "a,b",c gives a,b. Without a closing
        // quote the rest of the line is the item.
        const int close = text.indexOf(QLatin1Char('"'), 1);
        return close < 0 ? text.mid(1) : text.mid(1, close - 1);
    }
    const int comma = text.indexOf(QLatin1Char(','));
    return (comma < 0 ? text : text.left(comma)).trimmed();
}

bool MorvanelOptionsFile(const QString& fileName, OptionsPage page)
{
    const QString item = FirstItemOfFile(fileName);
    // A file the configuration's reader takes is one too (an XML declaration, comments or blank lines
    // before the content).
    const bool cycle = item.startsWith(QLatin1String("<CycleConfigData>")) ||
                       item.startsWith(QLatin1String("[Cycle Configurations]")) ||
                       records::XmlRootIs(fileName, QStringLiteral("CycleConfigData"));
    if (page == OptionsPage::Cycle)
        return cycle;
    // A file already taken as a cycle file never reaches the looser valve-train check, so that
    // check cannot claim it for both pages.
    return item.startsWith(QLatin1String("[ValveTrain Configurations]")) ||
           (!cycle && records::IsValveTrainConfigurationFile(fileName));
}

QString NotAnOptionsFileMessage(OptionsPage page, const QString& file)
{
    return (page == OptionsPage::Cycle ? QStringLiteral("Not a Cycle Options File!") : QStringLiteral("Not a ValveTrain Options File!")) +
           QStringLiteral("\r\n") + QDir::toNativeSeparators(file);
}

}  // namespace testruns
