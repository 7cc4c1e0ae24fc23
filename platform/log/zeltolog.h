/* The platform log call: priority (4 info, 6 error), tag, printf-style format. */
#ifndef ZELTOLOG_H
#define ZELTOLOG_H

#ifdef __cplusplus
extern "C" {
#endif

int __z_android_log_print(int prio, const char *tag, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

/* A host that takes the messages itself: from this call on every message, formatted (without
 * a final newline) and unfiltered, goes to `sink` instead of the log, on the thread that
 * printed it; NULL restores the log. The sink must not print through this log. */
typedef void (*ZeltoLogSink)(int prio, const char *tag, const char *message);
void zeltoLogSetSink(ZeltoLogSink sink);

#ifdef __cplusplus
}
#endif

#endif
