/*
 * Writes the queue in one batch and empties it, even on failure.
 */
#include "screens/inisnapshot.h"

namespace screens {

bool IniSnapshot::Flush() {
    if (pending_.isEmpty()) return true;
    const bool ok = profile::WritePrivateProfileStrings(pending_, file_);
    pending_.clear();
    return ok;
}

}  // namespace screens
