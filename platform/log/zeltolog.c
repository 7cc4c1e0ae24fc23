/*
 * libzeltolog: on Android the messages go to the Android log; elsewhere each message is one
 * line on stderr in logcat's brief form, "P/tag(pid): message".
 */
#include "zeltolog.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#ifdef __ANDROID__
#include <android/log.h>

int __z_android_log_print(int prio, const char *tag, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int written = __android_log_vprint(prio, tag, fmt, args);
    va_end(args);
    return written;
}
#else
static char priorityLetter(int prio)
{
    static const char letters[] = "??VDIWEF";
    return (prio >= 0 && prio < (int)sizeof(letters) - 1) ? letters[prio] : '?';
}

int __z_android_log_print(int prio, const char *tag, const char *fmt, ...)
{
    char message[1024];
    va_list args;
    va_start(args, fmt);
    int length = vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    if (length < 0) {
        return length;
    }
    size_t used = strlen(message);
    if (used > 0 && message[used - 1] == '\n') {
        message[used - 1] = '\0';
    }
    return fprintf(stderr, "%c/%s(%5d): %s\n", priorityLetter(prio), tag ? tag : "", (int)getpid(), message);
}
#endif
