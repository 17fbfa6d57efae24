// Symbol visibility: the library is built with hidden visibility, and only
// names marked here are exported.
#pragma once

#define TESMIRA_VISIBLE __attribute__((visibility("default")))
#ifdef __cplusplus
#define TESMIRA_API extern "C" TESMIRA_VISIBLE
#else
#define TESMIRA_API extern TESMIRA_VISIBLE
#endif
