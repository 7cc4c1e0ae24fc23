/* Prints its process id on stdout, then logs one message of each kind through libzeltolog:
 * the library's info and error, the engine's error, and another component's debug and fatal
 * lines. */
#include <stdio.h>
#include <unistd.h>

#include "zeltolog.h"

int main(void)
{
    printf("%d\n", (int)getpid());
    fflush(stdout);
    __z_android_log_print(4, "glimra", "info %d", 1);
    __z_android_log_print(6, "glimra", "error %s", "two");
    __z_android_log_print(6, "ZELTO_AISKIN", "engine\n");
    __z_android_log_print(3, "other", "debug");
    __z_android_log_print(7, "other", "fatal");
    return 0;
}
