// The call that takes a file's advisory lock when it opens, for tests that
// play a file system without locks or a file another opener holds.
#pragma once

namespace platform {

// Same arguments and answers as flock: 0, or -1 with errno set.
using FileLockCall = int (*)(int handle, int operation);

// Installs call (null: the system's own) and answers the one it replaces.
FileLockCall Replace_File_Lock_Call(FileLockCall call);

}  // namespace platform
