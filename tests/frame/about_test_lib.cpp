// A stand-in for the optional about-box library: writes the two strings it is given to the
// file named by DBE_ABOUT_OUT.
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) void ShowAbout(const char *path,
                                                                 const char *title)
{
    const char *out = std::getenv("DBE_ABOUT_OUT");
    if (!out)
        return;
    if (FILE *f = std::fopen(out, "w")) {
        std::fprintf(f, "%s\n%s\n", path, title);
        std::fclose(f);
    }
}
