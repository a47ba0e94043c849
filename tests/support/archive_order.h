// Where a test's archive stands among those registered: members are found
// in the first archive that holds them, and a long run keeps archives of
// earlier tests registered whose members have the same names.
#pragma once

#include "library/mix.h"

namespace testsupport {

// Searched before every other archive, or right after AFTER when given.
inline void Search_Early(MixArchive* archive, MixArchive* after = nullptr)
{
    MixArchive* rest = static_cast<MixArchive*>(archive->Unlink());
    if (!rest) {
        MixArchives = archive;
    } else if (after && after != archive) {
        MixArchives = static_cast<MixArchive*>(archive->Insert_After(*after));
    } else {
        MixArchives = static_cast<MixArchive*>(archive->Prepend_To(*rest));
    }
}

// Searched after every other archive, where it was registered.
inline void Search_Last(MixArchive* archive)
{
    MixArchive* rest = static_cast<MixArchive*>(archive->Unlink());
    MixArchives = rest ? rest : archive;
    if (rest) archive->Append_To(*rest);
}

}  // namespace testsupport
