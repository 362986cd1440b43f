#include "FontFamilies.h"

#include "FontconfigRegistry.h"

#include <set>

std::vector<std::string> OutlineFontFamilies()
{
    const std::vector<InstalledFace> faces = InstalledOutlineFaces();
    std::set<std::string> names;
    // Every family name, which finds the family's first face: a scene may
    // name a family that has no regular face ("URW Bookman").
    for (const InstalledFace& face : faces)
        names.insert(face.families.begin(), face.families.end());
    // The installed-fonts values are named "Family (Format)" for a family's
    // regular face and "Family Style (Format)" for the others; without the
    // format, each is the name that face is found by.
    for (const FontRegistryValue& value : FontsKeyValues(faces)) {
        const std::size_t format = value.name.rfind(" (");
        names.insert(format == std::string::npos ? value.name : value.name.substr(0, format));
    }
    return {names.begin(), names.end()};
}
