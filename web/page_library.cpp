/*
 * Holds the page's library instruments in a map sorted by name, filled through add and read by the
 * song text reader through findInstrument; adding a name already held replaces its text.
 * pageLibrary gives this WebAssembly instance's single library, built on first use.
 */
#include "web/page_library.h"

#include <utility>

bool PageLibrary::add(const std::string& name, std::string text)
{
    if (!isLibraryName(name)) {
        return false;
    }
    instruments_[name] = std::move(text);
    return true;
}

bool PageLibrary::findInstrument(const std::string& name, std::string& text, std::string& source,
                                 std::string& reason) const
{
    // An empty map tells a library that was never handed over apart from a name the library lacks.
    if (instruments_.empty()) {
        reason = "the page's instrument library has not been loaded; write the instrument out in full";
        return false;
    }
    const auto found = instruments_.find(name);
    if (found == instruments_.end()) {
        reason = "no such instrument in the page's library";
        return false;
    }
    text = found->second;
    source = "library/instruments/" + name + ".txt";
    return true;
}

std::vector<std::string> PageLibrary::names() const
{
    std::vector<std::string> found;
    for (const auto& [name, text] : instruments_) {
        found.push_back(name);
    }
    return found;
}

PageLibrary& pageLibrary()
{
    static PageLibrary library;
    return library;
}
