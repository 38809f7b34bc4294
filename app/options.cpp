#include "app/options.h"

namespace tavro::app {

Options::Options(std::set<std::string> valued, std::set<std::string> flags)
    : m_valued(std::move(valued))
    , m_flags(std::move(flags))
{
}

bool Options::parse(const std::vector<std::string>& words, std::string& error)
{
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.rfind("--", 0) != 0 || w == "--") {
            m_positional.push_back(w);
            continue;
        }
        std::string name = w.substr(2), value;
        bool inlineValue = false;
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        if (m_values.count(name)) {
            error = "option --" + name + " is given twice; give it once";
            return false;
        }
        if (m_flags.count(name)) {
            if (inlineValue) {
                error = "option --" + name + " takes no value";
                return false;
            }
            m_values[name] = "1";
        } else if (m_valued.count(name)) {
            if (!inlineValue) {
                if (i + 1 >= words.size()) {
                    error = "option --" + name + " needs a value";
                    return false;
                }
                value = words[++i];
            }
            m_values[name] = value;
        } else {
            error = "unknown option --" + name + "; see --help";
            return false;
        }
    }
    return true;
}

bool Options::has(const std::string& name) const
{
    return m_values.count(name) != 0;
}

std::string Options::value(const std::string& name, const std::string& dflt) const
{
    const auto it = m_values.find(name);
    return it == m_values.end() ? dflt : it->second;
}

}  // namespace tavro::app
