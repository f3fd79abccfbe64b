// A stand-in for the support library that records each call, with its arguments, as one line
// appended to the file named by QUORREL_SUPPORT_RECORD (nothing when it is not set).
#include "support/QuorrelSupport.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Record(const char* format, ...)
{
    const char* path = std::getenv("QUORREL_SUPPORT_RECORD");
    if (!path || !*path) return;
    std::FILE* file = std::fopen(path, "a");
    if (!file) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file, format, arguments);
    va_end(arguments);
    std::fputc('\n', file);
    std::fclose(file);
}

} // namespace

extern "C" {

void Forum(void)
{
    Record("Forum");
}

void HelpFile(void)
{
    Record("HelpFile");
}

void RequestAFeature(void)
{
    Record("RequestAFeature");
}

void BugReport(const char* origin, uint64_t window)
{
    Record("BugReport %s %" PRIu64, origin ? origin : "(null)", window);
}

} // extern "C"
