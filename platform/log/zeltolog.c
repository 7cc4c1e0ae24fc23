/*
 * libzeltolog: on Android the messages go to the Android log. Elsewhere each message is one
 * line in logcat's brief form, "P/tag(  pid): message", written to stderr or, when the
 * environment variable ZELTO_LOG_FILE names a file, appended to that file.
 *
 * ZELTO_LOG_TAGS filters the messages with logcat's filter expressions: blank-separated
 * "tag:P" terms, P one of V D I W E F S in either case (verbose to fatal; S silences), a bare "tag" meaning
 * "tag:V". A message is kept when its priority is at least the one given for its tag, or, for
 * a tag not named, the one given for "*"; without either everything is kept. So "*:S" keeps
 * nothing and "glimra:E *:S" keeps only the library's errors. Both variables are read once, at
 * the first message.
 *
 * zeltoLogSetSink hands every message to a function of the host instead, on every platform.
 */
#include "zeltolog.h"

#include <ctype.h>
#include <errno.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static ZeltoLogSink gSink;

void zeltoLogSetSink(ZeltoLogSink sink) { __atomic_store_n(&gSink, sink, __ATOMIC_RELEASE); }

/* Formats the message into `message` without its final newline; its length, or -1. */
static int formatMessage(char *message, size_t size, const char *fmt, va_list args)
{
    int length = vsnprintf(message, size, fmt, args);
    if (length < 0) return length;
    size_t used = strlen(message);
    if (used > 0 && message[used - 1] == '\n') message[--used] = '\0';
    return (int)used;
}

/* The message to the host's sink, when there is one; false otherwise. */
static int toSink(int prio, const char *tag, const char *fmt, va_list args, int *length)
{
    ZeltoLogSink sink = __atomic_load_n(&gSink, __ATOMIC_ACQUIRE);
    if (sink == NULL) return 0;
    char message[1024];
    *length = formatMessage(message, sizeof message, fmt, args);
    if (*length >= 0) sink(prio, tag != NULL ? tag : "", message);
    return 1;
}

#ifdef __ANDROID__
#include <android/log.h>

int __z_android_log_print(int prio, const char *tag, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int written = 0;
    if (!toSink(prio, tag, fmt, args, &written)) written = __android_log_vprint(prio, tag, fmt, args);
    va_end(args);
    return written;
}
#else
enum { kMaxRules = 32, kMaxTag = 64 };

static const char kLetters[] = "??VDIWEFS";

typedef struct Rule {
    char tag[kMaxTag];
    int lowest; /* lowest priority kept */
} Rule;

static struct {
    FILE *out;
    Rule rules[kMaxRules];
    int ruleCount;
    int lowestOtherwise; /* for tags without a rule: the "*" term, or 0 to keep all */
} gLog;

static pthread_once_t gSetUp = PTHREAD_ONCE_INIT;

static char priorityLetter(int prio)
{
    return (prio >= 0 && prio < (int)sizeof(kLetters) - 1) ? kLetters[prio] : '?';
}

/* "tag", "tag:P" or "*:P" into a rule; false for a malformed term. */
static int addTerm(const char *term, size_t length)
{
    const char *colon = memchr(term, ':', length);
    const size_t tagLength = colon ? (size_t)(colon - term) : length;
    int lowest = 2;
    if (colon != NULL) {
        const char *letter = strchr(kLetters + 2, toupper((unsigned char)colon[1]));
        if (length != tagLength + 2 || colon[1] == '\0' || letter == NULL) return 0;
        lowest = (int)(letter - kLetters);
    }
    if (tagLength == 0 || tagLength >= kMaxTag) return 0;
    if (tagLength == 1 && term[0] == '*') {
        gLog.lowestOtherwise = lowest;
        return 1;
    }
    if (gLog.ruleCount == kMaxRules) return 0;
    Rule *rule = &gLog.rules[gLog.ruleCount++];
    memcpy(rule->tag, term, tagLength);
    rule->tag[tagLength] = '\0';
    rule->lowest = lowest;
    return 1;
}

static void readFilter(const char *filter)
{
    while (filter != NULL && *filter != '\0') {
        const size_t blanks = strspn(filter, " \t\n");
        filter += blanks;
        const size_t length = strcspn(filter, " \t\n");
        if (length > 0 && !addTerm(filter, length)) {
            fprintf(stderr, "zeltolog: ZELTO_LOG_TAGS: ignored \"%.*s\" (expected tag:P, P one of VDIWEFS)\n",
                    (int)length, filter);
        }
        filter += length;
    }
}

static void setUp(void)
{
    gLog.out = stderr;
    readFilter(getenv("ZELTO_LOG_TAGS"));
    const char *path = getenv("ZELTO_LOG_FILE");
    if (path == NULL || path[0] == '\0') return;
    FILE *file = fopen(path, "a");
    if (file == NULL) {
        fprintf(stderr, "zeltolog: cannot open ZELTO_LOG_FILE %s (%s): logging to stderr\n", path, strerror(errno));
        return;
    }
    setvbuf(file, NULL, _IOLBF, 0); /* whole lines, at once: a crash loses none */
    gLog.out = file;
}

static int kept(int prio, const char *tag)
{
    for (int i = 0; i < gLog.ruleCount; ++i) {
        if (strcmp(gLog.rules[i].tag, tag) == 0) return prio >= gLog.rules[i].lowest;
    }
    return prio >= gLog.lowestOtherwise;
}

int __z_android_log_print(int prio, const char *tag, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int length = 0;
    const int sunk = toSink(prio, tag, fmt, args, &length);
    va_end(args);
    if (sunk) return length;
    pthread_once(&gSetUp, setUp);
    if (tag == NULL) tag = "";
    if (!kept(prio, tag)) return 0;
    char message[1024];
    va_start(args, fmt);
    length = formatMessage(message, sizeof message, fmt, args);
    va_end(args);
    if (length < 0) return length;
    return fprintf(gLog.out, "%c/%s(%5d): %s\n", priorityLetter(prio), tag, (int)getpid(), message);
}
#endif
