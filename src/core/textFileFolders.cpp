/*
 * Maps the two CSIDL values onto the platform layer's special folders; another id gives the empty
 * path.
 */
#include "core/textFile.h"

#include "platform/folders.h"

std::filesystem::path gf_specialFolderPath(int32_t csidl)
{
    switch (csidl) {
    case CSIDL_APPDATA: return platform::gf_specialFolder(platform::SpecialFolder::roamingAppData);
    case CSIDL_LOCAL_APPDATA: return platform::gf_specialFolder(platform::SpecialFolder::localAppData);
    default: return {};
    }
}
