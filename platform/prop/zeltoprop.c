/*
 * Stand-in for Android's system properties on other hosts: the property "a.b.c" is read from
 * the environment variable "A_B_C" (letters in capitals, dots as underscores), so
 * "zelto.glimra.dump.enable" is ZELTO_GLIMRA_DUMP_ENABLE.
 */
#include "zeltoprop.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

int __system_property_get(const char *name, char *value)
{
    if (value == NULL) {
        return 0;
    }
    value[0] = '\0';
    if (name == NULL) {
        return 0;
    }
    char variable[128];
    size_t i = 0;
    for (; name[i] != '\0' && i + 1 < sizeof variable; ++i) {
        variable[i] = name[i] == '.' ? '_' : (char)toupper((unsigned char)name[i]);
    }
    variable[i] = '\0';
    const char *text = getenv(variable);
    if (text == NULL) {
        return 0;
    }
    size_t length = strnlen(text, ZELTO_PROP_VALUE_MAX - 1);
    memcpy(value, text, length);
    value[length] = '\0';
    return (int)length;
}
