/*
 * Carries the colour scheme to and from the settings file through a Palettes that lasts for one
 * call.
 */
#include "app/app.h"

#include "design/settings.h"

namespace qv {

void loadAllSettings(App& app) {
    Palettes palettes;
    loadSettings(app, palettes);
    setSchemeColours(app.scheme, palettes.table);
}

void saveAllSettings(App& app) {
    Palettes palettes;
    palettes.table = schemeColours(app.scheme);
    saveSettings(app, palettes);
}

} // namespace qv
