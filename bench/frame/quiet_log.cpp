// The library's log in the benchmark programs: each message is formatted as the platform log
// would, then dropped, so that the tables are not buried under per-frame messages (the
// retouch prints one per face at every log level).
#include <cstdarg>
#include <cstdio>

extern "C" int __z_android_log_print(int, const char *, const char *format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    asm volatile("" : : "r"(line) : "memory");  // keep the formatting
    return length;
}
