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

}  // namespace common
