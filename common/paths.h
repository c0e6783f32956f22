#pragma once
// Sub-paths written the original way ("\Configurations\X.dat") joined onto a folder, and found on disk
// without regard to letter case.
#include <QString>

namespace common {

// folder + sub with every "\" turned into "/" and no doubled separator.
QString JoinPath(const QString& folder, const QString& sub);
// As JoinPath, but each component that exists on disk under another letter case is taken as it is on
// disk. Components that do not exist are kept as given, so the result also names a file to create.
QString ResolvePath(const QString& folder, const QString& sub);
// A path given whole (may use "\"), resolved the same way from its root.
QString ResolvePath(const QString& path);

// A folder that exists (resolved as ResolvePath does); false for "", ".", ".." and "\".
bool DirectoryExists(const QString& path);
// The folder part of a path: everything before the last "\" or "/"; empty without one.
QString ParseDirectory(const QString& fileName);
// The name unchanged when it contains ext (any letter case), else its last four characters replaced
// by ext.
QString CheckFileExt(const QString& fileName, const QString& ext);
// The name of the last folder of a "\" path, without one trailing "\".
QString FindAppDirectory(const QString& folderPath);
// Removes one trailing "\" and the last path element with its "\"; false (unchanged) for an empty
// path or one without "\".
bool StripOneDirectory(QString& fullPath);

}  // namespace common
