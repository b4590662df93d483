// The environment and argument lists of programs that tests start.
#pragma once

#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace korvel::testing {

// This process's environment without the library's debug output, with
// `changes` applied (an empty value removes the variable), as NAME=VALUE texts.
inline std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string> &changes) {
    std::map<std::string, std::string> variables;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        std::size_t equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    variables.erase("KORVEL_DEBUG_OUTPUT");
    for (const auto &[name, value] : changes) {
        if (value.empty()) {
            variables.erase(name);
        } else {
            variables[name] = value;
        }
    }
    std::vector<std::string> list;
    for (const auto &[name, value] : variables) list.push_back(name + "=" + value);
    return list;
}

// A null-terminated array of pointers into `texts`, for exec and spawn.
inline std::vector<char *> Pointers(std::vector<std::string> &texts) {
    std::vector<char *> pointers;
    for (std::string &text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace korvel::testing
