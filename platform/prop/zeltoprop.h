/* System property lookup, as Android's libc provides it. */
#ifndef ZELTOPROP_H
#define ZELTOPROP_H

#ifdef __cplusplus
extern "C" {
#endif

#define ZELTO_PROP_VALUE_MAX 92

/* Copies the property's value (at most ZELTO_PROP_VALUE_MAX bytes with its terminator) into
 * value and returns its length; an unset property gives "" and 0. */
int __system_property_get(const char *name, char *value);

#ifdef __cplusplus
}
#endif

#endif
