// Command-line options of the tavro host application: a small parser of
// "--name value" and "--flag" words with the errors a user can act on.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavro::app {

class Options {
public:
    // valued: options that take a value; flags: options that take none.
    Options(std::set<std::string> valued, std::set<std::string> flags);

    // Parses argv words after the command; false with error set for an
    // unknown option, a missing value or a repeated option.
    bool parse(const std::vector<std::string>& words, std::string& error);

    bool has(const std::string& name) const;
    std::string value(const std::string& name, const std::string& dflt = {}) const;
    const std::vector<std::string>& positional() const { return m_positional; }

private:
    std::set<std::string> m_valued, m_flags;
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_positional;
};

}  // namespace tavro::app
