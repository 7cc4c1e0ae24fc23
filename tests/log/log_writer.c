/* Prints its process id on stdout, then logs one message of each kind through libzeltolog:
 * the library's info and error, the engine's error, and another component's debug and fatal
 * lines. With the argument "sink" they go to a sink that prints them on stdout, and one more
 * message follows once the sink is removed. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "zeltolog.h"

static void printOnStdout(int prio, const char *tag, const char *message)
{
    printf("sink %d %s [%s]\n", prio, tag, message);
}

int main(int argc, char **argv)
{
    printf("%d\n", (int)getpid());
    fflush(stdout);
    const int sink = argc > 1 && strcmp(argv[1], "sink") == 0;
    if (sink) zeltoLogSetSink(printOnStdout);
    __z_android_log_print(4, "glimra", "info %d", 1);
    __z_android_log_print(6, "glimra", "error %s", "two");
    __z_android_log_print(6, "ZELTO_AISKIN", "engine\n");
    __z_android_log_print(3, "other", "debug");
    __z_android_log_print(7, "other", "fatal");
    if (sink) {
        fflush(stdout);
        zeltoLogSetSink(NULL);
        __z_android_log_print(6, "glimra", "error %s", "two");
    }
    return 0;
}
