#pragma once
// The support library's four entry points, as the program looks them up by name at run time.
// Plain C names and types, so any build of the library that exports them fits.
#include <stdint.h>

#define QUORREL_SUPPORT_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// The maker's forum.
QUORREL_SUPPORT_EXPORT void Forum(void);
// The instructions for the program.
QUORREL_SUPPORT_EXPORT void HelpFile(void);
// A page to ask for a feature.
QUORREL_SUPPORT_EXPORT void RequestAFeature(void);
// A bug report: `origin` names where the user asked for it (may be null); `window` is the game
// window found last, 0 when none was found.
QUORREL_SUPPORT_EXPORT void BugReport(const char* origin, uint64_t window);

#ifdef __cplusplus
}
#endif
