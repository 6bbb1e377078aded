// Test plug-ins, one library per variant (see CMakeLists.txt): the entries a plug-in may have
// or lack, an older interface, a work entry that throws and a load that ends the program.
#include <cstdio>
#include <cstdlib>
#include <dbeditor/plugin.h>
#include <stdexcept>

#ifndef NO_INFO
extern "C" DBE_PLUGIN_EXPORT void getdllinfo(dbe_plugin_info *info)
{
#if defined(OTHER_VERSION)
    dbe_plugin_describe(info, "Other version");
    info->interface_version = 99;
#elif defined(EMPTY_NAME)
    dbe_plugin_describe(info, "");
#elif defined(INFO_THROWS)
    (void)info;
    throw std::runtime_error("no information today");
#elif defined(INFO_CRASHES)
    (void)info;
    std::abort(); // takes the whole program down while it loads
#else
    dbe_plugin_describe(info, PLUGIN_NAME);
#endif
}
#endif

#ifndef NO_WORK
extern "C" DBE_PLUGIN_EXPORT void work()
{
#ifdef WORK_THROWS
    throw std::runtime_error("work went wrong");
#else
    if (const char *log = std::getenv("DBE_TEST_PLUGIN_LOG")) {
        if (FILE *f = std::fopen(log, "a")) {
            std::fputs(PLUGIN_NAME "\n", f);
            std::fclose(f);
        }
    }
#endif
}
#endif
