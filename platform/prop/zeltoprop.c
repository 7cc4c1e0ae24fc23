/*
 * Stand-in for Android's system properties on other hosts. A property set in this process by
 * __system_property_set is read back from a table of its own; any other property "a.b.c" is
 * read from the environment variable "A_B_C" (letters in capitals, dots as underscores), so
 * "zelto.glimra.dump.enable" is ZELTO_GLIMRA_DUMP_ENABLE.
 */
#include "zeltoprop.h"

#include <ctype.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

enum { kMaxSet = 16, kMaxName = 96 };

typedef struct SetProperty {
    char name[kMaxName];
    char value[ZELTO_PROP_VALUE_MAX];
} SetProperty;

static struct {
    pthread_mutex_t lock;
    SetProperty entries[kMaxSet];
    int count;
} gSet = {PTHREAD_MUTEX_INITIALIZER, {{{0}, {0}}}, 0};

/* The entry of `name` in the table, or NULL; under the lock. */
static SetProperty *findSet(const char *name)
{
    for (int i = 0; i < gSet.count; ++i) {
        if (strcmp(gSet.entries[i].name, name) == 0) return &gSet.entries[i];
    }
    return NULL;
}

static int copyValue(char *value, const char *text)
{
    size_t length = strnlen(text, ZELTO_PROP_VALUE_MAX - 1);
    memcpy(value, text, length);
    value[length] = '\0';
    return (int)length;
}

int __system_property_set(const char *name, const char *value)
{
    if (name == NULL || value == NULL || strlen(name) >= kMaxName || strlen(value) >= ZELTO_PROP_VALUE_MAX) {
        return -1;
    }
    pthread_mutex_lock(&gSet.lock);
    SetProperty *entry = findSet(name);
    int done = 0;
    if (value[0] == '\0') {
        if (entry != NULL) *entry = gSet.entries[--gSet.count]; /* forgotten: the environment's shows */
    } else if (entry != NULL || gSet.count < kMaxSet) {
        if (entry == NULL) {
            entry = &gSet.entries[gSet.count++];
            strcpy(entry->name, name);
        }
        strcpy(entry->value, value);
    } else {
        done = -1;
    }
    pthread_mutex_unlock(&gSet.lock);
    return done;
}

int __system_property_get(const char *name, char *value)
{
    if (value == NULL) {
        return 0;
    }
    value[0] = '\0';
    if (name == NULL) {
        return 0;
    }
    pthread_mutex_lock(&gSet.lock);
    const SetProperty *entry = findSet(name);
    const int setLength = entry != NULL ? copyValue(value, entry->value) : -1;
    pthread_mutex_unlock(&gSet.lock);
    if (setLength >= 0) {
        return setLength;
    }
    char variable[128];
    size_t i = 0;
    for (; name[i] != '\0' && i + 1 < sizeof variable; ++i) {
        variable[i] = name[i] == '.' ? '_' : (char)toupper((unsigned char)name[i]);
    }
    variable[i] = '\0';
    const char *text = getenv(variable);
    return text != NULL ? copyValue(value, text) : 0;
}
