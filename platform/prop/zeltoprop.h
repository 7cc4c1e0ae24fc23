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

/* Sets a property for this process (Android sets it for the system, with the rights to);
 * 0 when done, -1 for a name of 96 bytes or more, a value of ZELTO_PROP_VALUE_MAX bytes or
 * more, or more than 16 properties set. What it sets hides the environment's value; a value
 * of "" forgets the property again. */
int __system_property_set(const char *name, const char *value);

#ifdef __cplusplus
}
#endif

#endif
