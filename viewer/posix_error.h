#pragma once

// The Windows error code of the same meaning as a failed file call's errno (31, a general
// failure, for any other).
int WindowsErrorCode(int posix_errno);
