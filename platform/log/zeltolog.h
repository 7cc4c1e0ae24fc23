/* The platform log call: priority (4 info, 6 error), tag, printf-style format. */
#ifndef ZELTOLOG_H
#define ZELTOLOG_H

#ifdef __cplusplus
extern "C" {
#endif

int __z_android_log_print(int prio, const char *tag, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}
#endif

#endif
