/* The smallest useful plug-in: a name for its button and an action. Build it as a shared
 * library against <dbeditor/plugin.h> and put the .so file in the "plugins" folder of the data
 * directory:
 *
 *     cc -shared -fPIC -fvisibility=hidden -I<prefix>/include example_plugin.c -o example.so
 */
#include <dbeditor/plugin.h>
#include <stdio.h>
#include <stdlib.h>

DBE_PLUGIN_EXPORT void getdllinfo(dbe_plugin_info *info)
{
    dbe_plugin_describe(info, "Example plug-in");
}

/* Appends a line to the file named by DBE_EXAMPLE_PLUGIN_LOG, when it is set. */
DBE_PLUGIN_EXPORT void work(void)
{
    const char *log = getenv("DBE_EXAMPLE_PLUGIN_LOG");
    FILE *file = log ? fopen(log, "a") : NULL;
    if (!file)
        return;
    fputs("Example plug-in ran\n", file);
    fclose(file);
}
