/*
 * Finds a library instrument by comparing `name` with each carried instrument's name in turn.
 */
#include "plugin/embedded_library.h"

bool EmbeddedLibrary::findInstrument(const std::string& name, std::string& text, std::string& source,
                                     std::string& reason) const
{
    for (const EmbeddedInstrument& instrument : embeddedInstruments()) {
        if (name == instrument.name) {
            text = instrument.text;
            // The source names the path the instrument would have in a library folder.
            source = "library/instruments/" + name + ".txt";
            return true;
        }
    }
    reason = "no such instrument in the plugin's library";
    return false;
}
