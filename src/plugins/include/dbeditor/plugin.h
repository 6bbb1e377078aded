/*
 * Database Editor plug-in interface.
 *
 * A plug-in is a shared library (a ".so" file on Linux) placed in the "plugins" folder of the
 * program's data directory, or in the "plugins" folder beside the program. Both the file and
 * its folder must belong to the user (or to root) and must not be writable by the group or by
 * others; the program creates the data directory's folder for the user alone. Libraries in the
 * working folder are never loaded.
 *
 * A plug-in exports two C functions:
 *
 *     void getdllinfo(dbe_plugin_info *info);
 *         Fills the information record: at least the interface version (set it to
 *         DBE_PLUGIN_INTERFACE_VERSION) and the name shown on the plug-in's button.
 *         dbe_plugin_describe() does both. Required: a library without it is listed as failed.
 *
 *     void work(void);
 *         The plug-in's action, called when the user presses its button. Optional: without it
 *         the plug-in is listed but its button does nothing.
 *
 * Each call loads the library afresh and unloads it as soon as the call returns, so a plug-in
 * keeps no state in memory between calls. Calls are made on the program's user-interface
 * thread, which waits until they return; a plug-in that starts threads of its own must end
 * them before it returns. The program passes nothing but the information record and expects
 * nothing back but the record's name and version.
 *
 * Failures: a library that cannot be loaded, lacks "getdllinfo", or reports another interface
 * version is listed as failed, with the reason, and never called again. A C++ exception that
 * leaves either entry is caught and reported. A crash inside the plug-in (an invalid memory
 * access, abort()) is beyond the program's reach and ends it: plug-ins run in the program's own
 * process.
 *
 * The record is 516 bytes without padding:
 *     offset   0, 9 bytes    reserved for the plug-in (not read by the program)
 *     offset   9, 256 bytes  the name: one length byte (0 to 255), then that many bytes of
 *                            UTF-8 text
 *     offset 265, 4 bytes    the interface version, in the machine's byte order
 *     offset 269, 247 bytes  reserved for the plug-in (not read by the program)
 * The program hands the record to "getdllinfo" filled with zero bytes.
 */
#ifndef DBEDITOR_PLUGIN_H
#define DBEDITOR_PLUGIN_H

#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The interface this header describes; the program loads plug-ins of this version only. */
#define DBE_PLUGIN_INTERFACE_VERSION 1

#if defined(_WIN32)
#define DBE_PLUGIN_EXPORT __declspec(dllexport)
#else
#define DBE_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#pragma pack(push, 1)
typedef struct dbe_plugin_info
{
    unsigned char reserved1[9];
    unsigned char name_length;
    unsigned char name[255];
    uint32_t interface_version;
    unsigned char reserved2[247];
} dbe_plugin_info;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(dbe_plugin_info) == 516, "the information record is 516 bytes");
#else
_Static_assert(sizeof(dbe_plugin_info) == 516, "the information record is 516 bytes");
#endif

/* The entry points, as the program calls them. */
typedef void (*dbe_getdllinfo_fn)(dbe_plugin_info *info);
typedef void (*dbe_work_fn)(void);

/* Sets the record's interface version and its name (UTF-8; longer names are cut at 255 bytes,
 * which may cut a character in two). */
static inline void dbe_plugin_describe(dbe_plugin_info *info, const char *name)
{
    size_t length = name ? strlen(name) : 0;
    if (length > 255)
        length = 255;
    info->interface_version = DBE_PLUGIN_INTERFACE_VERSION;
    info->name_length = (unsigned char)length;
    if (length > 0)
        memcpy(info->name, name, length);
}

#ifdef __cplusplus
}
#endif

#endif /* DBEDITOR_PLUGIN_H */
